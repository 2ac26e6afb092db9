#pragma once
// AssetGameMgr: the asset-bundle manager, a manager component on the main object. Every operation is
// that of its AssetBundleCache (see AssetBundleCache.h for the rules); the component adds the manager's
// life cycle: initialized by the start-up command, and closing everything it holds when destroyed.

#include "host/core/GameMgr.h"
#include "host/resources/AssetBundleCache.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class AssetGameMgr : public GameMgr {
    SKIFF_COMPONENT(AssetGameMgr)
public:
    using AssetData = AssetBundleCache::AssetData;

    // Builds the cache maps, reads the manifest and the configuration, then the base initialization.
    void Initialize() override;

    // Where the fonts bundle's font-set suffix comes from (the language manager's Font).
    void SetFontSuffixSource(AssetBundleCache::FontSuffixSource source) {
        mCache.SetFontSuffixSource(std::move(source));
    }
    std::string GetAssetPath(std::string_view bundleName) const { return mCache.GetAssetPath(bundleName); }

    // ---- Names and counted bundles ----
    std::optional<std::string> GetAssetBundleName(std::string_view assetPath) {
        return mCache.GetAssetBundleName(assetPath);
    }
    engine::AssetBundle* LoadAssetBundle(const std::string& bundleName) { return mCache.LoadAssetBundle(bundleName); }
    void UnloadAssetBundle(const std::string& bundleName) { mCache.UnloadAssetBundle(bundleName); }
    engine::AssetBundle* GetAssetBundle(const std::string& bundleName) { return mCache.GetAssetBundle(bundleName); }
    void UnloadAllAssetBundle(bool dispose) { mCache.UnloadAllAssetBundle(dispose); }

    // ---- Assets by path ----
    std::shared_ptr<engine::Object> LoadAsset(std::string_view assetPath) { return mCache.LoadAsset(assetPath); }
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view assetPath) {
        return mCache.LoadAsset<T>(assetPath);
    }
    std::shared_ptr<engine::Sprite> LoadSprite(std::string_view assetPath) { return mCache.LoadSprite(assetPath); }
    std::shared_ptr<engine::Texture> LoadTexture(std::string_view assetPath) { return mCache.LoadTexture(assetPath); }
    std::shared_ptr<engine::TextAsset> LoadText(std::string_view assetPath) { return mCache.LoadText(assetPath); }
    std::shared_ptr<engine::Material> LoadMaterial(std::string_view assetPath) {
        return mCache.LoadMaterial(assetPath);
    }
    std::shared_ptr<engine::AudioClip> LoadAudioClip(std::string_view assetPath) {
        return mCache.LoadAudioClip(assetPath);
    }
    std::shared_ptr<engine::VideoClip> LoadVideoClip(std::string_view assetPath) {
        return mCache.LoadVideoClip(assetPath);
    }
    std::optional<std::vector<std::shared_ptr<engine::Object>>> LoadAll(std::string_view assetPath) {
        return mCache.LoadAll(assetPath);
    }
    std::optional<std::vector<std::shared_ptr<engine::Sprite>>> LoadSprites(std::string_view assetPath) {
        return mCache.LoadSprites(assetPath);
    }
    std::shared_ptr<engine::Object> LoadUncachedAsset(std::string_view assetPath) {
        return mCache.LoadUncachedAsset(assetPath);
    }

    // ---- Assets by bundle name and asset name ----
    std::shared_ptr<engine::Object> LoadAsset(const std::string& bundleName, std::string_view assetName,
                                              std::string_view typeName) {
        return mCache.LoadAsset(bundleName, assetName, typeName);
    }
    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& bundleName, std::string_view assetName) {
        return mCache.LoadAsset<T>(bundleName, assetName);
    }

    // ---- Flags, engine unloading, templates ----
    void AddAssetFlag(const std::string& bundleName) { mCache.AddAssetFlag(bundleName); }
    void AddAssetFlags(std::shared_ptr<const std::string> text, std::vector<std::string_view> names) {
        mCache.AddAssetFlags(std::move(text), std::move(names));
    }
    void UnloadAsset(engine::Object* asset) { AssetBundleCache::UnloadAsset(asset); }
    size_t UnloadUnusedAssets() { return AssetBundleCache::UnloadUnusedAssets(); }
    engine::AssetResolver MakeResolver() { return mCache.MakeResolver(); }
    engine::ScreenObject* Instantiate(engine::World& world, const TemplateAsset& source, engine::ScreenObject* parent) {
        return mCache.Instantiate(world, source, parent);
    }

    // The state itself (open bundles, counts, flags, manifest), for host code and tests.
    AssetBundleCache& Cache() { return mCache; }
    const AssetBundleCache& Cache() const { return mCache; }

protected:
    // The manifest is dropped and every open bundle closed, keeping the objects loaded from them.
    void OnDestroy() override { mCache.Shutdown(); }

private:
    AssetBundleCache mCache;
};

} // namespace skiff::host
