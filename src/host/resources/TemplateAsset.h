#pragma once
// TemplateAsset: a screen-object template loaded from a bundle (a ".prefab" file, JSON in the template
// form of engine/object/Template.h). Bundles hand it out as the asset type "template" once
// RegisterType has run.

#include "engine/assets/Asset.h"
#include "engine/object/Template.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace skiff::host {

class TemplateAsset : public engine::Asset {
public:
    static constexpr std::string_view TYPE_NAME = "template";

    TemplateAsset(std::shared_ptr<const engine::Template> source, std::string name)
        : Asset(std::move(name)), mTemplate(std::move(source)) {}

    std::string_view TypeName() const override { return TYPE_NAME; }
    // Null once the asset is destroyed (its bundle unloaded with its objects).
    const std::shared_ptr<const engine::Template>& GetTemplate() const { return mTemplate; }

    // Reads template bytes as a bundle holds them (JSON, bounded in size and nesting) and checks the
    // template's shape; the error names the template.
    [[nodiscard]] static engine::Result<std::shared_ptr<const engine::Template>>
    ParseBytes(std::span<const uint8_t> bytes, const std::string& name);

    // Registers the bundle loader of the type "template" (class-wide; registering again changes nothing).
    static void RegisterType();

protected:
    void ReleasePayload() override { mTemplate.reset(); }

private:
    std::shared_ptr<const engine::Template> mTemplate;
};

} // namespace skiff::host
