#pragma once
// RawImageLoad: shows a texture asset of the bundles, by asset path, in the raw image on its object, and
// loads it again whenever the path changes (before the component starts, changes only mark it dirty).

#include "engine/object/Component.h"

#include <optional>
#include <string>

namespace skiff::engine {
class RawImage;
}

namespace skiff::host {

class AssetGameMgr;
class MainGameMgr;

class RawImageLoad : public engine::Component {
    SKIFF_COMPONENT(RawImageLoad)
public:
    const std::optional<std::string>& source() const { return m_Source; }
    // Sets the path, marks dirty and reloads at once when started.
    void set_source(std::optional<std::string> value);
    void SetDirty();
    // The source as saved in templates: the empty text stands for none. Setting it neither marks dirty
    // nor loads (a template's "m_IsDirty" says whether to load at start).
    std::string SavedSource() const { return m_Source.value_or(""); }
    void SetSavedSource(std::string value);

    std::optional<std::string> m_Source;
    engine::Ref<AssetGameMgr> assetmgr;
    engine::Ref<MainGameMgr> gamemgr;
    engine::Ref<engine::RawImage> m_Image;
    bool m_IsStart = false;
    bool m_IsDirty = false;

protected:
    void Start() override;

private:
    void Reload();
};

} // namespace skiff::host
