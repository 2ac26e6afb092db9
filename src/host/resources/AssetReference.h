#pragma once
// The asset references of screen-object templates, as the runtime resolves them and the content tool
// follows them to find a bundle's dependencies. A reference is a JSON object:
//   {"asset": "UI/Icons/h1.png"}                       an asset path, named by the bundle naming rules;
//   {"asset": "h1", "bundle": "ui_icons.u3dres"}       an asset name in a named bundle.

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace skiff::host {

struct AssetReference {
    std::string asset;                 // asset path, or asset name when `bundle` is set
    std::optional<std::string> bundle; // bundle name
};

// The reference a JSON value holds; none when the value is not an object with a text "asset" (and, if
// present, a text "bundle").
std::optional<AssetReference> ReadAssetReference(const nlohmann::json& value);

// Calls `visit` for every asset reference anywhere in a template's JSON, in the JSON's own order
// (arrays in order, object members by key).
void ForEachAssetReference(const nlohmann::json& root, const std::function<void(const AssetReference&)>& visit);

} // namespace skiff::host
