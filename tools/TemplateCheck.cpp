// Building templates in a private world to find what would fail at run time.
#include "tools/TemplateCheck.h"

#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "host/resources/AssetReference.h"
#include "host/startup/HostComponents.h"

namespace skiff::tools {

namespace {

// The template with every asset reference replaced by null, which every asset field accepts: the
// assets themselves are not loaded at pack time.
nlohmann::json WithoutAssets(const nlohmann::json& value) {
    if (host::ReadAssetReference(value)) return nullptr;
    if (!value.is_structured()) return value;
    nlohmann::json copy = value.is_array() ? nlohmann::json::array() : nlohmann::json::object();
    if (value.is_array()) {
        for (const auto& item : value) copy.push_back(WithoutAssets(item));
    } else {
        for (auto it = value.begin(); it != value.end(); ++it) copy[it.key()] = WithoutAssets(it.value());
    }
    return copy;
}

} // namespace

TemplateCheck::TemplateCheck(const ExtraComponents& extra) {
    host::RegisterHostComponents(mApp.GetWorld().Registry());
    if (extra) extra(mApp.GetWorld().Registry());
}

std::optional<std::string> TemplateCheck::Check(const engine::Template& source) {
    auto stripped = engine::Template::FromJson(source.Name(), WithoutAssets(source.Json()));
    if (!stripped) return stripped.ErrorText();
    // Detached trees: nothing wakes up, and the built objects go with the result.
    if (stripped.Value()->IsScene()) {
        auto built = engine::BuildScene(mApp.GetWorld(), *stripped.Value());
        if (!built) return built.ErrorText();
    } else {
        auto built = engine::BuildTemplate(mApp.GetWorld(), *stripped.Value());
        if (!built) return built.ErrorText();
    }
    return std::nullopt;
}

} // namespace skiff::tools
