#pragma once
// AssetBundleCache: the asset-bundle manager's state and operations. It turns asset paths into bundle
// names, opens bundles synchronously with everything they depend on, counts the opens of every bundle,
// closes a bundle and its dependencies when the count returns to zero, and hands out typed assets. The
// manager component (AssetGameMgr) is a thin shell around one of these. Main thread only.
//
// Counting: a bundle's `reference` is the number of direct opens (LoadAssetBundle, or a GetAssetBundle
// that had to open it) not yet matched by UnloadAssetBundle, plus the number of open bundles that counted
// it as a dependency when they were first opened. Every failure is logged and gives none; nothing throws.
// The manager's own lines go through LogInfo (Util.Log to scripts), so they are written only while
// GameConst::LogState is on; the engine's reasons for a failure (a corrupt file, say) are warnings and
// always written.

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"
#include "engine/object/Template.h"
#include "host/resources/AssetBundleNaming.h"
#include "host/resources/FlaggedBundles.h"
#include "host/resources/TemplateAsset.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace skiff::engine {
class ScreenObject;
class World;
} // namespace skiff::engine

namespace skiff::host {

class AssetBundleCache {
public:
    struct AssetData {
        std::unique_ptr<engine::AssetBundle> assetbundle;
        int32_t reference = 1;
        // The bundles this one counted as its dependencies when it was first opened; exactly these are
        // released when it closes, so a dependency that failed to open then is never released for it.
        std::vector<std::string> dependencies;
    };
    // The current language's font-set suffix ("en", "zh", ...), asked each time the fonts bundle is opened.
    using FontSuffixSource = std::function<std::string()>;

    AssetBundleCache();
    // Closes every open bundle, keeping the objects loaded from them.
    ~AssetBundleCache();
    AssetBundleCache(const AssetBundleCache&) = delete;
    AssetBundleCache& operator=(const AssetBundleCache&) = delete;

    // ---- Life cycle ----
    // Empties the cache and the name index (closing, objects kept, whatever is still open), reads the
    // manifest from "index.u3dres" and the configuration from "assetconfig.u3dres". A missing or broken
    // file is logged as an error; the cache then works without dependencies or without names.
    void Initialize();
    // The manager goes away: the manifest is dropped and every open bundle closed, objects kept.
    void Shutdown();

    void SetFontSuffixSource(FontSuffixSource source) { mFontSuffix = std::move(source); }
    // The resource directory (packaged "ResFiles/" when GameConst::GameState is on, else the cache folder)
    // followed by the file the bundle is read from (see BundleFileName).
    std::string GetAssetPath(std::string_view bundleName) const;

    // ---- Names ----
    std::optional<std::string> GetAssetBundleName(std::string_view assetPath) {
        return mNaming.GetAssetBundleName(assetPath);
    }

    // ---- Counted opening and closing ----
    // The bundle (owned here, valid until it closes), counted once more; none when it cannot be opened.
    engine::AssetBundle* LoadAssetBundle(const std::string& bundleName);
    // One count less; at zero the bundle closes (objects kept) after releasing its dependencies. A bundle
    // that is not open is ignored.
    void UnloadAssetBundle(const std::string& bundleName);
    // The open bundle without counting; a bundle that is not open is opened (counted once).
    engine::AssetBundle* GetAssetBundle(const std::string& bundleName);
    // Closes every open bundle, destroying the objects loaded from them when `dispose` is true. The names,
    // the configuration and the manifest stay.
    void UnloadAllAssetBundle(bool dispose);

    // ---- Loading by asset path (the asset named by the path's file name without extension) ----
    // A template when the path's extension is exactly ".prefab", an asset of any type otherwise.
    std::shared_ptr<engine::Object> LoadAsset(std::string_view assetPath);
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view assetPath) {
        return std::dynamic_pointer_cast<T>(LoadTyped(assetPath, TypeNameOf<T>()));
    }
    std::shared_ptr<engine::Sprite> LoadSprite(std::string_view assetPath) {
        return LoadAsset<engine::Sprite>(assetPath);
    }
    std::shared_ptr<engine::Texture> LoadTexture(std::string_view assetPath) {
        return LoadAsset<engine::Texture>(assetPath);
    }
    std::shared_ptr<engine::TextAsset> LoadText(std::string_view assetPath) {
        return LoadAsset<engine::TextAsset>(assetPath);
    }
    std::shared_ptr<engine::Material> LoadMaterial(std::string_view assetPath) {
        return LoadAsset<engine::Material>(assetPath);
    }
    std::shared_ptr<engine::AudioClip> LoadAudioClip(std::string_view assetPath) {
        return LoadAsset<engine::AudioClip>(assetPath);
    }
    std::shared_ptr<engine::VideoClip> LoadVideoClip(std::string_view assetPath) {
        return LoadAsset<engine::VideoClip>(assetPath);
    }
    // The asset with its sub-assets (a texture, then its sprites); none when there is no bundle, empty
    // when the bundle has no such asset.
    std::optional<std::vector<std::shared_ptr<engine::Object>>> LoadAll(std::string_view assetPath);
    // The sprites among LoadAll's objects, in their order; none when LoadAll gives none.
    std::optional<std::vector<std::shared_ptr<engine::Sprite>>> LoadSprites(std::string_view assetPath);
    // Loads the asset with a counted open and closes the bundle again, so it stays closed if nothing else
    // holds it; the asset lives on (see engine/assets/AssetPool.h).
    std::shared_ptr<engine::Object> LoadUncachedAsset(std::string_view assetPath);

    // ---- Loading by bundle name and asset name ----
    // typeName: a bundle type name ("sprite", ...) or empty for any type.
    std::shared_ptr<engine::Object> LoadAsset(const std::string& bundleName, std::string_view assetName,
                                              std::string_view typeName);
    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& bundleName, std::string_view assetName) {
        return std::dynamic_pointer_cast<T>(LoadAsset(bundleName, assetName, TypeNameOf<T>()));
    }

    // ---- Flags and engine unloading ----
    // Records a bundle name (the version comparison flags every bundle it considers).
    void AddAssetFlag(const std::string& bundleName) { mAssetMap.Add(bundleName); }
    // Records a whole list's names at once: views into `text`, which the set keeps.
    void AddAssetFlags(std::shared_ptr<const std::string> text, std::vector<std::string_view> names) {
        mAssetMap.AddAll(std::move(text), std::move(names));
    }
    // Destroys that one loaded asset now.
    static void UnloadAsset(engine::Object* asset);
    // Frees every asset of a closed bundle that nothing references any more; returns how many.
    static size_t UnloadUnusedAssets();

    // ---- Templates ----
    // Resolves template asset references (see AssetReference.h) through this cache, typed by the field;
    // the bundles it opens stay open (GetAssetBundle).
    engine::AssetResolver MakeResolver();
    // Builds the template under `parent` (the scene root for nullptr); none, logged, on failure.
    engine::ScreenObject* Instantiate(engine::World& world, const TemplateAsset& source, engine::ScreenObject* parent);

    // ---- State ----
    bool IsOpen(const std::string& bundleName) const { return mAssetCache.contains(bundleName); }
    // None for a bundle that is not open.
    std::optional<int32_t> ReferenceCount(const std::string& bundleName) const;
    // The open bundles' names, sorted.
    std::vector<std::string> OpenBundleNames() const;
    const host::FlaggedBundles& FlaggedBundles() const { return mAssetMap; }
    const engine::AssetBundleManifest* Manifest() const { return mManifest.get(); }
    const AssetBundleNaming& Naming() const { return mNaming; }

private:
    template <typename T>
    static std::string_view TypeNameOf() {
        if constexpr (std::is_same_v<T, engine::Object>) {
            return {};
        } else {
            return T::TYPE_NAME;
        }
    }

    std::shared_ptr<engine::Object> LoadTyped(std::string_view assetPath, std::string_view typeName);
    engine::AssetBundle* LoadRawAssetBundle(const std::string& bundleName);
    void UnloadRawAssetBundle(const std::string& bundleName);
    std::vector<std::string> LoadDependencies(const std::string& bundleName);
    void UnloadDependencies(const std::vector<std::string>& dependencies);
    // One count less on an open bundle; at zero its dependencies are released and it closes.
    void Release(const std::string& bundleName);
    void LoadAssetManifest();
    void LoadAssetConfig();
    void CloseAll(bool dispose);

    std::shared_ptr<engine::AssetBundleManifest> mManifest;
    AssetBundleNaming mNaming; // the configuration (mAssetConfig) and the name index (mAssetIndex)
    std::unordered_map<std::string, AssetData> mAssetCache;
    host::FlaggedBundles mAssetMap;
    FontSuffixSource mFontSuffix;
    bool mWarnedNoFontSuffix = false;
};

} // namespace skiff::host
