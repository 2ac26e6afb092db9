#pragma once
// The components that make a screen object follow the language when it is created: LangUIText asks the
// scripts ("langmgr.gettxt") for its text, LangUIImage and LangUITexture load the language's variant of
// a picture ("_" + code before ".png") and fall back to the common one. They act once, at creation; later
// changes of the language or of their fields have no effect on them.

#include "engine/object/Component.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class LangUIText : public engine::Component {
    SKIFF_COMPONENT(LangUIText)
public:
    // The script function asked for texts; the game scripts define it.
    static constexpr std::string_view langMETHOD_NAME = "langmgr.gettxt"; // sic: the name scripts use

    engine::Ref<engine::Text> langtext;
    std::string module;
    int32_t index = 0;

    static std::vector<engine::FieldInfo> Fields();

protected:
    void Awake() override;
};

class LangUIImage : public engine::Component {
    SKIFF_COMPONENT(LangUIImage)
public:
    std::string module; // folder under "ModImage/"
    std::string sprite; // picture name without language suffix and extension
    engine::Ref<engine::Image> langImage;

    static std::vector<engine::FieldInfo> Fields();

protected:
    void Awake() override;
};

class LangUITexture : public engine::Component {
    SKIFF_COMPONENT(LangUITexture)
public:
    std::string folder; // folder under "RawImage/"
    std::string name;   // picture name without language suffix and extension
    engine::Ref<engine::RawImage> langImage;

    static std::vector<engine::FieldInfo> Fields();

protected:
    void Awake() override;
};

} // namespace skiff::host
