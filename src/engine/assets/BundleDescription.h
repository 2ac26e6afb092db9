#pragma once
// The table of contents of a bundle file, "bundle.json", shared by the reader and the writer.
//
// A bundle (".u3dres") is a zip archive holding "bundle.json" and one entry per asset payload:
//
//   {
//     "format": "skiff-bundle",
//     "version": 1,
//     "assets": [
//       {
//         "name": "ui/main/bg.png",        lower-case asset path, unique in the bundle
//         "type": "texture",               text | texture | material | audio | video | font | manifest,
//                                          or a type registered with AssetTypeRegistry ([a-z0-9_]+)
//         "entry": "assets/ui/main/bg.png",  the zip entry of the payload: relative, no "." or ".." or
//                                          empty segments, no backslashes
//         "size": 20412,                   uncompressed payload bytes; the entry must hold exactly these
//         "subAssets": [                   optional; only textures have them, all of type "sprite"
//           {"name": "bg", "type": "sprite", "rect": [x, y, width, height], "pivot": [0.5, 0.5],
//            "pixelsPerUnit": 100, "border": [left, bottom, right, top]}
//         ]                                rect in texture pixels from the bottom-left corner; pivot as a
//       }                                  fraction of the rect; pixelsPerUnit and border optional
//     ]                                    (100 and zeros); sub-asset names unique within their asset
//   }
//
// Payloads: texture = PNG or JPEG bytes; text and unregistered extra types = raw bytes; material and
// manifest = JSON (see Material.h, AssetBundleManifest.h); audio = WAV/Ogg/FLAC/MP3; video = MP4/MOV;
// font = TrueType/OpenType.

#include "engine/assets/Sprite.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

constexpr const char* BUNDLE_DESCRIPTION_ENTRY = "bundle.json";
constexpr const char* BUNDLE_FORMAT_NAME = "skiff-bundle";
constexpr int BUNDLE_FORMAT_VERSION = 1;
// Bound on one payload once decompressed; bigger assets do not belong in a mobile bundle.
constexpr uint64_t MAX_BUNDLE_ENTRY_BYTES = 512ull * 1024 * 1024;
constexpr size_t MAX_BUNDLE_ASSETS = 100000;

struct SubAssetDescription {
    std::string name;
    std::string type; // "sprite"
    SpriteShape shape;
};

struct AssetDescription {
    std::string name;
    std::string type;
    std::string entry;
    uint64_t size = 0;
    std::vector<SubAssetDescription> subAssets;
};

struct BundleDescription {
    int version = BUNDLE_FORMAT_VERSION;
    std::vector<AssetDescription> assets;
};

// Checks everything that can be checked without the payloads: field types, name rules, uniqueness,
// sizes within MAX_BUNDLE_ENTRY_BYTES, sub-assets only of type "sprite". `what` prefixes errors.
[[nodiscard]] Result<BundleDescription> ParseBundleDescription(std::span<const uint8_t> json, const std::string& what);
// The same decision through the JSON tree alone, without the quick path for plain descriptions (see
// BundleDescriptionQuickParse.h); tests hold the two against each other.
[[nodiscard]] Result<BundleDescription> ParseBundleDescriptionFully(std::span<const uint8_t> json,
                                                                    const std::string& what);

// The JSON text; equal descriptions give equal bytes.
std::string SerializeBundleDescription(const BundleDescription& description);

} // namespace skiff::engine
