// The bundle loader of screen-object templates.
#include "host/resources/TemplateAsset.h"

#include "engine/assets/AssetTypeRegistry.h"
#include "engine/assets/JsonLimits.h"

namespace skiff::host {

namespace {

// Bundle bytes are outside input, so they are parsed with bounds before the template checks the shape.
// An object level of a template is two JSON levels (the object and its "children" array), and the
// template allows 128 object levels; components' values add a few more.
constexpr size_t MAX_TEMPLATE_BYTES = 16u * 1024 * 1024;
constexpr int MAX_TEMPLATE_JSON_DEPTH = 2 * 128 + 8;

} // namespace

engine::Result<std::shared_ptr<const engine::Template>> TemplateAsset::ParseBytes(std::span<const uint8_t> bytes,
                                                                                  const std::string& name) {
    auto json = SKIFF_TRY(
        engine::ParseBoundedJson(bytes, "template '" + name + "'", MAX_TEMPLATE_BYTES, MAX_TEMPLATE_JSON_DEPTH));
    return engine::Template::FromJson(name, std::move(json));
}

void TemplateAsset::RegisterType() {
    engine::AssetTypeRegistry::Register(
        std::string(TYPE_NAME),
        [](std::vector<uint8_t> bytes, const std::string& name) -> engine::Result<std::shared_ptr<engine::Object>> {
            auto parsed = SKIFF_TRY(ParseBytes(bytes, name));
            return std::shared_ptr<engine::Object>(std::make_shared<TemplateAsset>(std::move(parsed), name));
        });
}

} // namespace skiff::host
