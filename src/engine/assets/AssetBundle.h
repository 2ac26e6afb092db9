#pragma once
// AssetBundle: an open bundle file (a zip archive with "bundle.json", see BundleDescription.h), from which
// named assets are loaded and cached. Asset names match case-insensitively, by full path
// ("ui/main/bg.png"), by file name ("bg.png") or by file name without extension ("bg"); sub-assets (the
// sprites of a texture) by their own name. See AssetPool.h for who owns what a bundle loads.
//
// Every failure (a missing or corrupt file, a description that lies, a payload that does not decode) is
// logged with the bundle and asset named and gives a null result; nothing throws.

#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleDescription.h"
#include "engine/base/Result.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace skiff::engine {

class AssetBundle : public Object {
public:
    // Null (and an error logged) when the file cannot be opened as a bundle.
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::string& path);
    // `name` names the bundle in logs.
    static std::unique_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes, const std::string& name = "memory");
    // The same without logging, the reason in the error.
    [[nodiscard]] static Result<std::unique_ptr<AssetBundle>> OpenFile(const std::string& path);
    [[nodiscard]] static Result<std::unique_ptr<AssetBundle>> OpenMemory(std::vector<uint8_t> bytes,
                                                                         const std::string& name);

    // Destroying a bundle that was not unloaded lets go of its loaded objects: those shared elsewhere live
    // on, the rest are freed (neither destroyed while shared, as Unload(true) does, nor kept, as
    // Unload(false) does).
    ~AssetBundle() override;

    bool Contains(std::string_view name) const;
    // The names of the main assets, lower-case, in the bundle's order.
    std::vector<std::string> GetAllAssetNames() const;

    // The asset of that name whose type is T's (or any type for Object); null when there is none, when it
    // fails to load or when the bundle was unloaded. A second load returns the same object.
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        if constexpr (std::is_same_v<T, Object>) {
            return LoadAsset(name, {});
        } else {
            return std::dynamic_pointer_cast<T>(LoadAsset(name, T::TYPE_NAME));
        }
    }
    // typeName: a bundle type name ("texture", "sprite", ...) or empty for any type. Asking for "text"
    // also finds assets of an extra type that has no registered loader (they load as TextAsset).
    std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName);
    // The asset and its sub-assets (a texture, then its sprites in the bundle's order); empty on failure.
    std::vector<std::shared_ptr<Object>> LoadAssetWithSubAssets(std::string_view name, std::string_view typeName = {});

    // Closes the bundle. true: every object it loaded is destroyed (their Refs read empty, also where a
    // std::shared_ptr still holds them). false: the objects stay alive; the bundle's hold on them moves to
    // AssetPool. Later loads from this bundle give null. A second Unload does nothing.
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const { return mArchive == nullptr; }

    const BundleDescription& Description() const { return mDescription; }

    // Only the Open functions make the key.
    class Key {
        friend class AssetBundle;
        Key() = default;
    };
    AssetBundle(Key, std::string name, std::unique_ptr<BundleArchive> archive, BundleDescription description);

private:
    struct Loaded {
        std::shared_ptr<Object> main;
        std::vector<std::shared_ptr<Object>> subs; // parallel to the description's sub-assets
    };
    struct Match {
        size_t asset;
        std::optional<size_t> sub;
    };

    [[nodiscard]] static Result<std::unique_ptr<AssetBundle>> Open(std::unique_ptr<BundleArchive> archive,
                                                                   const std::string& name);
    std::optional<Match> Find(std::string_view name, std::string_view typeName) const;
    bool TypeFits(const AssetDescription& asset, std::string_view typeName) const;
    // Loads (or returns from the cache) the asset with its sub-assets; null with a logged error on failure.
    Loaded* LoadGroup(size_t index);
    [[nodiscard]] Result<Loaded> ReadGroup(const AssetDescription& asset) const;
    std::string Where(const AssetDescription& asset) const;

    void BuildNameIndex() const;

    std::unique_ptr<BundleArchive> mArchive;
    BundleDescription mDescription;
    // Every spelling an asset answers to (path, file name, stem; a sub-asset's name) -> the assets that
    // answer to it, most exact spelling first, then in the bundle's order.
    mutable std::unordered_map<std::string, std::vector<Match>> mNameIndex;
    mutable bool mNameIndexBuilt = false;
    std::vector<std::optional<Loaded>> mLoaded; // parallel to the description's assets
};

} // namespace skiff::engine
