#pragma once
// AssetBundleManifest: which bundles exist and which bundles each one needs. Stored in the manifest
// bundle as the asset "AssetBundleManifest" of type "manifest", whose payload is JSON:
//   {"bundles": [{"name": "ui.u3dres", "dependencies": ["common.u3dres", ...]}, ...]}
// Names are bundle file names, compared exactly.

#include "engine/assets/Asset.h"
#include "engine/base/Result.h"

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

class AssetBundleManifest : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "manifest";
    static constexpr const char* ASSET_NAME = "AssetBundleManifest"; // sic: a fixed name

    // Refuses malformed JSON, a bundle listed twice and a bundle that names itself.
    [[nodiscard]] static Result<std::shared_ptr<AssetBundleManifest>> Parse(std::span<const uint8_t> json,
                                                                            std::string name = ASSET_NAME);
    // The JSON form Parse reads, bundles sorted by name.
    static std::string ToJson(const std::map<std::string, std::vector<std::string>>& dependencies);

    explicit AssetBundleManifest(std::map<std::string, std::vector<std::string>> dependencies,
                                 std::string name = ASSET_NAME)
        : Asset(std::move(name)), mDependencies(std::move(dependencies)) {}

    std::string_view TypeName() const override { return TYPE_NAME; }
    // Every bundle named in the manifest, sorted.
    std::vector<std::string> GetAllAssetBundles() const;
    // The bundles `bundleName` lists, in their order, followed by whatever those need in turn that is not
    // listed yet (breadth first). A complete list is therefore returned as written; a cycle ends where
    // it closes; an unknown bundle has none.
    std::vector<std::string> GetAllDependencies(const std::string& bundleName) const;
    // Only the list written for `bundleName`.
    std::vector<std::string> GetDirectDependencies(const std::string& bundleName) const;

protected:
    void ReleasePayload() override { mDependencies.clear(); }

private:
    std::map<std::string, std::vector<std::string>> mDependencies;
};

} // namespace skiff::engine
