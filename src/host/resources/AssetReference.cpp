// Reading template asset references.
#include "host/resources/AssetReference.h"

#include <vector>

namespace skiff::host {

std::optional<AssetReference> ReadAssetReference(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    auto asset = value.find("asset");
    if (asset == value.end() || !asset->is_string()) return std::nullopt;
    AssetReference reference{asset->get<std::string>(), std::nullopt};
    if (auto bundle = value.find("bundle"); bundle != value.end()) {
        if (!bundle->is_string()) return std::nullopt;
        reference.bundle = bundle->get<std::string>();
    }
    return reference;
}

void ForEachAssetReference(const nlohmann::json& root, const std::function<void(const AssetReference&)>& visit) {
    // An explicit stack: template JSON is outside input, and its depth is only bounded, not small.
    std::vector<const nlohmann::json*> pending{&root};
    while (!pending.empty()) {
        const nlohmann::json* value = pending.back();
        pending.pop_back();
        if (auto reference = ReadAssetReference(*value)) {
            visit(*reference);
            continue;
        }
        if (!value->is_structured()) continue;
        // Pushed in reverse, so the values come off the stack in order.
        std::vector<const nlohmann::json*> children;
        for (const auto& child : *value) children.push_back(&child);
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(*child);
    }
}

} // namespace skiff::host
