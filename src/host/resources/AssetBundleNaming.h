#pragma once
// The naming rules of asset bundles, in one place for the runtime and the content tool: which bundle an
// asset path belongs to (by the asset configuration's modes), what an asset is called inside its bundle,
// and the fixed names of the manifest, configuration, script-list and font bundles.

#include "host/resources/AssetConfig.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skiff::host {

// ---- Fixed names ----
namespace bundle_names {
inline constexpr std::string_view MANIFEST_BUNDLE = "index.u3dres";           // sic: the file name the content uses
inline constexpr std::string_view MANIFEST_ASSET = "AssetBundleManifest";     // sic: a fixed name
inline constexpr std::string_view ASSET_CONFIG_BUNDLE = "assetconfig.u3dres"; // sic: the file name the content uses
inline constexpr std::string_view ASSET_CONFIG_ASSET = "AssetConfig";         // sic: a fixed name
inline constexpr std::string_view LUA_CONFIG_BUNDLE = "luaconfig.u3dres";     // sic: the file name the content uses
inline constexpr std::string_view LUA_CONFIG_ASSET = "LuaConfig";             // sic: a fixed name
// The one bundle read from a different file per language: "fonts_text" + font-set suffix + ".u3dres".
inline constexpr std::string_view FONTS_BUNDLE = "fonts_text.u3dres"; // sic: the file name the content uses
// The suffix of every stored script.
inline constexpr std::string_view SCRIPT_EXTENSION = ".lua.bytes"; // sic: the file name the content uses
} // namespace bundle_names

// The file a bundle name is read from: the name itself, except the fonts bundle, whose file carries the
// current language's font-set suffix ("fonts_text.u3dres" with "en" -> "fonts_texten.u3dres").
std::string BundleFileName(std::string_view bundleName, std::string_view fontSuffix);

// What an asset is called inside its bundle: the path's file name without its last extension
// ("UI/Main/bg.png" -> "bg", "Lua64/main.lua.bytes" -> "main.lua").
std::string_view AssetNameOf(std::string_view assetPath);

// True for a bundle name that can be joined to the resource directory: one plain file-name segment.
bool IsPlainBundleName(std::string_view bundleName);

// The bundle of an asset path by the configuration's rules, without any cache: none when no key covers
// the path. `extension` is appended to the lower-cased stem (the runtime's RES_EXTENSION).
//   - 3 or more segments and the two-segment key "seg0/seg1" configured: mode 1 or 4 -> the key;
//     mode 2 -> the path up to its first "."; mode 3 -> the key with exactly 3 segments, else the key
//     and segment 2;
//   - otherwise the key "seg0": mode 1 or 4 -> seg0; mode 2 -> as above; mode 3 -> seg0 and seg1
//     (none for a one-segment path).
// Every "/" of the stem becomes "_".
std::optional<std::string> ResolveBundleName(const AssetConfig& config, std::string_view assetPath,
                                             std::string_view extension);

// Bundle names by asset path with the runtime's cache: the first resolution of a lower-cased path is
// kept for the life of the object, so paths that differ only in letter case share the name the first
// of them resolved to (the configuration itself is matched case-sensitively). Failures are not cached.
class AssetBundleNaming {
public:
    AssetBundleNaming() = default;
    AssetBundleNaming(AssetConfig config, std::string extension)
        : mAssetConfig(std::move(config)), mExtension(std::move(extension)) {}

    // The bundle name, or none, logging "Failed to get AssetBundle name: " and the path.
    std::optional<std::string> GetAssetBundleName(std::string_view assetPath);

    const AssetConfig& Config() const { return mAssetConfig; }
    const std::string& Extension() const { return mExtension; }
    size_t CachedCount() const { return mAssetIndex.size(); }

private:
    AssetConfig mAssetConfig;
    std::string mExtension = ".u3dres";                       // sic: the file name the content uses
    std::unordered_map<std::string, std::string> mAssetIndex; // lower-cased asset path -> bundle name
    std::string mLowered; // reused for lookups, so a cached answer costs no allocation for the key
};

} // namespace skiff::host
