#pragma once
// BundleWriter: builds a bundle file from assets (name, type, payload bytes, sub-assets). The output is
// byte-for-byte reproducible: assets are sorted by name, every zip entry carries the same fixed time
// (1980-01-01 00:00) and attributes, and bundle.json is written with sorted keys. Whatever it writes the
// reader accepts, because the description is checked with the reader's own rules before anything is
// written.

#include "engine/assets/BundleDescription.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skiff::engine {

struct BundleAssetInput {
    std::string name; // asset path; lower-cased on the way in
    std::string type;
    std::vector<uint8_t> bytes;
    std::vector<SubAssetDescription> subAssets; // sprites of a texture
};

class BundleWriter {
public:
    // Refuses a name that is not a safe relative path, a bad type, a name already added, and sub-assets
    // on anything but a texture. Nothing is added on failure.
    [[nodiscard]] Result<void> Add(BundleAssetInput asset);

    // The bundle file's bytes.
    [[nodiscard]] Result<std::vector<uint8_t>> Build() const;
    // Writes the bundle beside `path` first and renames it over `path` once complete, so a failed write
    // never leaves a half bundle under the real name.
    [[nodiscard]] Result<void> WriteFile(const std::string& path) const;

    // The zip entry that holds an asset's payload.
    static std::string EntryName(const std::string& assetName) { return "assets/" + assetName; }

private:
    std::vector<BundleAssetInput> mAssets;
};

} // namespace skiff::engine
