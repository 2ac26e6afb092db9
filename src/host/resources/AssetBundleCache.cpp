// Counted opening and closing of asset bundles by name, with their dependencies, and typed asset loads.
#include "host/resources/AssetBundleCache.h"

#include "engine/assets/AssetPool.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/ScreenObject.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "host/core/GameConst.h"
#include "host/core/HostLog.h"
#include "host/resources/AssetReference.h"

#include <algorithm>

namespace skiff::host {

using engine::AssetBundle;
using engine::Object;

namespace {

// Keeps asset bundles open by name under a reference count and loads assets out of them.
// LoadAssetBundle counts a bundle up, opening its dependencies before it the first time; Release
// counts it down and, at zero, closes it and gives its dependencies back. LoadTyped and LoadAll
// turn an asset path into a bundle name and go through GetAssetBundle, which opens a bundle if
// needed but adds no count to an open one. Initialize reads the manifest behind the dependencies
// and the configuration behind the names, so it belongs before the first load. The counted bundles
// sit in mAssetCache.
std::shared_ptr<engine::AssetBundleManifest> EmptyManifest() {
    // An empty manifest in place of a null pointer lets LoadDependencies ask it without a check.
    return std::make_shared<engine::AssetBundleManifest>(std::map<std::string, std::vector<std::string>>{});
}

} // namespace

AssetBundleCache::AssetBundleCache() : mManifest(EmptyManifest()) {
    TemplateAsset::RegisterType();
    engine::skeleton::SkeletonDataAsset::RegisterType();
}

AssetBundleCache::~AssetBundleCache() { CloseAll(false); }

// ---- Life cycle ----

void AssetBundleCache::Initialize() {
    TemplateAsset::RegisterType();
    engine::skeleton::SkeletonDataAsset::RegisterType();
    // A repeated initialization (after a restart) starts from an empty cache; anything still open is
    // closed first, its objects kept, so no bundle is dropped without being closed.
    CloseAll(false);
    LoadAssetManifest();
    LoadAssetConfig();
}

void AssetBundleCache::Shutdown() {
    // Only the manifest and the open bundles are reset; mNaming keeps its configuration until the
    // next Initialize.
    mManifest = EmptyManifest();
    CloseAll(false);
}

void AssetBundleCache::CloseAll(bool dispose) {
    // Counts are ignored on purpose of a full close: dependencies have entries of their own in the
    // map, so going through Release would close them from within this loop and invalidate it.
    for (auto& [name, data] : mAssetCache) data.assetbundle->Unload(dispose);
    mAssetCache.clear();
}

std::string AssetBundleCache::GetAssetPath(std::string_view bundleName) const {
    std::string directory = GameConst::GameState ? GameConst::AssetsPath() : GameConst::CachePath();
    // The suffix is asked for at each call, so a changed one takes effect at the next opening. A
    // fonts bundle that is already open is still found, since the cache key is the name without
    // the suffix.
    std::string suffix = mFontSuffix && bundleName == bundle_names::FONTS_BUNDLE ? mFontSuffix() : std::string();
    return directory + BundleFileName(bundleName, suffix);
}

void AssetBundleCache::LoadAssetManifest() {
    // Reset first, so that each early return below leaves an empty manifest and not the one from
    // an earlier load.
    mManifest = EmptyManifest();
    std::string path = GetAssetPath(bundle_names::MANIFEST_BUNDLE);
    // Opened directly and not through LoadRawAssetBundle, so this opening leaves no entry or count
    // in mAssetCache.
    auto bundle = AssetBundle::OpenFile(path);
    if (!bundle) {
        LogInfo("Load AssetBundle failed: ", path);
        engine::Log::Error("AssetGameMgr: no bundle manifest, bundles open without their dependencies: " +
                           bundle.ErrorText());
        return;
    }
    auto manifest = bundle.Value()->LoadAsset<engine::AssetBundleManifest>(bundle_names::MANIFEST_ASSET);
    // Closed keeping its objects: the manifest object outlives its bundle.
    bundle.Value()->Unload(false);
    SKIFF_LOG_RETURN_IF(manifest == nullptr, engine::Log::Error,
                        "AssetGameMgr: '" + path + "' holds no manifest '" + std::string(bundle_names::MANIFEST_ASSET) +
                            "', bundles open without their dependencies");
    mManifest = std::move(manifest);
}

void AssetBundleCache::LoadAssetConfig() {
    // As with the manifest, an empty configuration is put in place first, and a failed load cannot
    // leave the earlier naming behind.
    mNaming = AssetBundleNaming(AssetConfig{}, GameConst::RES_EXTENSION);
    std::string path = GetAssetPath(bundle_names::ASSET_CONFIG_BUNDLE);
    auto bundle = AssetBundle::OpenFile(path);
    if (!bundle) {
        LogInfo("Load AssetBundle failed: ", path);
        engine::Log::Error("AssetGameMgr: no asset configuration, no asset path has a bundle: " + bundle.ErrorText());
        return;
    }
    auto text = bundle.Value()->LoadAsset<engine::TextAsset>(bundle_names::ASSET_CONFIG_ASSET);
    // Copied before Unload(true), which takes the text asset's contents with it. After that call
    // the text pointer is only compared with null.
    std::string configText = text != nullptr ? std::string(text->Text()) : std::string();
    bundle.Value()->Unload(true);
    SKIFF_LOG_RETURN_IF(text == nullptr, engine::Log::Error,
                        "AssetGameMgr: '" + path + "' holds no text '" + std::string(bundle_names::ASSET_CONFIG_ASSET) +
                            "', no asset path has a bundle");
    std::vector<std::string> problems;
    // Entries that cannot be read are collected in problems and logged, and the rest of the
    // configuration is still used.
    AssetConfig config = AssetConfig::ParseLenient(configText, &problems);
    for (const std::string& problem : problems) engine::Log::Warning("AssetGameMgr: skipped " + problem);
    mNaming = AssetBundleNaming(std::move(config), GameConst::RES_EXTENSION);
}

// ---- Counted opening and closing ----

AssetBundle* AssetBundleCache::LoadAssetBundle(const std::string& bundleName) {
    if (auto found = mAssetCache.find(bundleName); found != mAssetCache.end()) {
        // Only the bundle's own count rises; its dependencies were counted once, when it was
        // opened. If a menu bundle needs a font bundle, two loads give menu 2 and font 1. The
        // second of two unloads takes menu to 0 and only then releases font.
        ++found->second.reference;
        return found->second.assetbundle.get();
    }
    // Dependencies come first, so they are already open when the bundle itself is opened.
    std::vector<std::string> dependencies = LoadDependencies(bundleName);
    AssetBundle* bundle = LoadRawAssetBundle(bundleName);
    if (bundle == nullptr) {
        // The bundle is not open, so nothing may stay counted for it.
        UnloadDependencies(dependencies);
        return nullptr;
    }
    // The entry exists because LoadRawAssetBundle has just added it, with an empty list. Storing
    // the counted names here is what lets Release give back the same ones later.
    mAssetCache.at(bundleName).dependencies = std::move(dependencies);
    return bundle;
}

std::vector<std::string> AssetBundleCache::LoadDependencies(const std::string& bundleName) {
    std::vector<std::string> counted;
    // The manifest's list is complete (dependencies of dependencies included), so none is opened
    // recursively.
    for (const std::string& dependency : mManifest->GetAllDependencies(bundleName)) {
        // A bundle that lists itself would otherwise be opened here and then a second time by
        // LoadAssetBundle, replacing its own entry.
        if (dependency == bundleName) continue;
        if (auto found = mAssetCache.find(dependency); found != mAssetCache.end()) {
            ++found->second.reference;
            // The result names only dependencies that really got a count. One that fails to open
            // is left out, so it is never released for this bundle, and the bundle is still tried
            // without it.
            counted.push_back(dependency);
        } else if (LoadRawAssetBundle(dependency) != nullptr) {
            counted.push_back(dependency);
        }
    }
    return counted;
}

AssetBundle* AssetBundleCache::LoadRawAssetBundle(const std::string& bundleName) {
    std::string path = GetAssetPath(bundleName);
    if (!IsPlainBundleName(bundleName)) {
        // Bundle names reach here from scripts and bundle lists; one that could leave the resource
        // directory is refused before it touches the file system.
        LogInfo("Load AssetBundle failed: ", path);
        engine::Log::Warning("AssetGameMgr: refused the bundle name '" + bundleName + "': not a plain file name");
        return nullptr;
    }
    if (bundleName == bundle_names::FONTS_BUNDLE && !mFontSuffix && !mWarnedNoFontSuffix) {
        // Font sets are packed one file per suffix; without a source the plain name is all there is to
        // try, and a missing font file would otherwise point nowhere near the cause.
        mWarnedNoFontSuffix = true;
        engine::Log::Warning(
            "AssetGameMgr: no font-set suffix source is set, so '" + bundleName +
            "' is read without a language suffix (font sets are packed as 'fonts_text<suffix>.u3dres')");
    }
    auto bundle = AssetBundle::OpenFile(path);
    if (!bundle) {
        LogInfo("Load AssetBundle failed: ", path);
        engine::Log::Warning(bundle.ErrorText());
        return nullptr;
    }
    LogInfo("Load AssetBundle: ", path);
    // Taken before the owning pointer is moved into the cache. The bundle object itself does not
    // move, so the plain pointer stays valid until the entry is closed.
    AssetBundle* opened = bundle.Value().get();
    // The count starts at 1 for whoever caused the opening. LoadAssetBundle fills in the
    // dependency list afterwards; for a bundle opened as a dependency it stays empty.
    mAssetCache[bundleName] = AssetData{std::move(bundle).Value(), 1, {}};
    return opened;
}

void AssetBundleCache::UnloadAssetBundle(const std::string& bundleName) {
    if (!mAssetCache.contains(bundleName)) return;
    Release(bundleName);
}

void AssetBundleCache::Release(const std::string& bundleName) {
    auto found = mAssetCache.find(bundleName);
    // A count already at zero belongs to a bundle that is closing further up the stack (two bundles can
    // hold each other after a misuse); it must not be released twice.
    if (found == mAssetCache.end() || found->second.reference <= 0) return;
    if (--found->second.reference > 0) return;
    // Moved into a local because releasing the dependencies can erase entries from mAssetCache.
    // The bundle's own entry stays in the map with count 0 meanwhile, which is what stops a
    // circular release, and it is looked up again by name when it is closed.
    std::vector<std::string> dependencies = std::move(found->second.dependencies);
    UnloadDependencies(dependencies);
    UnloadRawAssetBundle(bundleName);
}

void AssetBundleCache::UnloadDependencies(const std::vector<std::string>& dependencies) {
    for (const std::string& dependency : dependencies) Release(dependency);
}

void AssetBundleCache::UnloadRawAssetBundle(const std::string& bundleName) {
    auto found = mAssetCache.find(bundleName);
    if (found == mAssetCache.end()) return;
    LogInfo("Unload AssetBundle: ", bundleName);
    // Closes the bundle but keeps the objects loaded from it, so assets already handed out outlast
    // the count.
    found->second.assetbundle->Unload(false);
    mAssetCache.erase(found);
}

AssetBundle* AssetBundleCache::GetAssetBundle(const std::string& bundleName) {
    // Adds no count. Ten assets loaded through here from a bundle this method opened leave it at
    // 1, and a single UnloadAssetBundle closes it.
    if (auto found = mAssetCache.find(bundleName); found != mAssetCache.end()) return found->second.assetbundle.get();
    return LoadAssetBundle(bundleName);
}

void AssetBundleCache::UnloadAllAssetBundle(bool dispose) {
    if (mAssetCache.empty()) return;
    // All bundles go at once, whatever their counts; dispose decides whether the objects loaded
    // from them go too.
    CloseAll(dispose);
}

// ---- Loading ----

std::shared_ptr<Object> AssetBundleCache::LoadTyped(std::string_view assetPath, std::string_view typeName) {
    auto bundleName = GetAssetBundleName(assetPath);
    // A path without a bundle returns null with no log line here, while a bundle that does not
    // open is logged below.
    if (!bundleName) return nullptr;
    AssetBundle* bundle = GetAssetBundle(*bundleName);
    if (bundle == nullptr) {
        LogInfo("Load '", assetPath, "' failed! Please load the AssetBundle '", *bundleName, "' first.");
        return nullptr;
    }
    auto asset = bundle->LoadAsset(AssetNameOf(assetPath), typeName);
    if (asset == nullptr) LogInfo("Load Asset '", assetPath, "' Failed!!");
    return asset;
}

std::shared_ptr<Object> AssetBundleCache::LoadAsset(std::string_view assetPath) {
    // Templates are requested by their type name; for other paths an empty type name is passed on.
    bool isTemplate = assetPath.ends_with(".prefab");
    return LoadTyped(assetPath, isTemplate ? TemplateAsset::TYPE_NAME : std::string_view{});
}

std::optional<std::vector<std::shared_ptr<Object>>> AssetBundleCache::LoadAll(std::string_view assetPath) {
    auto bundleName = GetAssetBundleName(assetPath);
    // No value means the bundle was unknown or did not open. An empty list means it did open but
    // gave nothing for this name.
    if (!bundleName) return std::nullopt;
    AssetBundle* bundle = GetAssetBundle(*bundleName);
    if (bundle == nullptr) {
        LogInfo("Load '", assetPath, "' failed! Please load the AssetBundle '", *bundleName, "' first.");
        return std::nullopt;
    }
    auto objects = bundle->LoadAssetWithSubAssets(AssetNameOf(assetPath));
    if (objects.empty()) LogInfo("Load Asset '", assetPath, "' Failed!!");
    return objects;
}

std::optional<std::vector<std::shared_ptr<engine::Sprite>>> AssetBundleCache::LoadSprites(std::string_view assetPath) {
    auto objects = LoadAll(assetPath);
    if (!objects) return std::nullopt;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    for (const auto& object : *objects) {
        auto* asset = dynamic_cast<engine::Asset*>(object.get());
        // The exact type name is compared first, which is what permits the unchecked cast on the
        // next line. Objects of other types are skipped, and so are those that are not assets, for
        // which the dynamic_cast gives null.
        if (asset != nullptr && asset->TypeName() == engine::Sprite::TYPE_NAME) {
            sprites.push_back(std::static_pointer_cast<engine::Sprite>(object));
        }
    }
    return sprites;
}

std::shared_ptr<Object> AssetBundleCache::LoadUncachedAsset(std::string_view assetPath) {
    auto bundleName = GetAssetBundleName(assetPath);
    if (!bundleName) return nullptr;
    // Counted, unlike GetAssetBundle, to pair with the unload below. A bundle at 2 goes to 3 and
    // back to 2; one that was not open goes to 1, then 0, and is closed again.
    AssetBundle* bundle = LoadAssetBundle(*bundleName);
    if (bundle == nullptr) return nullptr;
    std::string_view assetName = AssetNameOf(assetPath);
    LogInfo("Load '", assetName, "' in the AssetBundle '", *bundleName, "'.");
    auto asset = bundle->LoadAsset(assetName, {});
    // Runs whether or not the asset was found, so a failed load leaves no count behind.
    UnloadAssetBundle(*bundleName);
    return asset;
}

std::shared_ptr<Object> AssetBundleCache::LoadAsset(const std::string& bundleName, std::string_view assetName,
                                                    std::string_view typeName) {
    // The caller names the bundle itself, so the path configuration in mNaming plays no part here.
    AssetBundle* bundle = GetAssetBundle(bundleName);
    if (bundle == nullptr) {
        LogInfo("Load '", assetName, "' failed! AssetBundle: ", bundleName);
        return nullptr;
    }
    auto asset = bundle->LoadAsset(assetName, typeName);
    if (asset == nullptr) LogInfo("Load Asset '", assetName, "' in '", bundleName, "' Failed!!");
    return asset;
}

// Works on the object pool alone: bundle counts do not change and no bundle is closed.
void AssetBundleCache::UnloadAsset(Object* asset) { engine::AssetPool::UnloadAsset(asset); }

size_t AssetBundleCache::UnloadUnusedAssets() { return engine::AssetPool::UnloadUnusedAssets(); }

// ---- Templates ----

engine::AssetResolver AssetBundleCache::MakeResolver() {
    // The returned function holds a plain pointer to this cache and must not be called after the
    // cache is destroyed.
    return [this](const nlohmann::json& value, const engine::FieldInfo& field) -> Object* {
        auto reference = ReadAssetReference(value);
        if (!reference) return nullptr;
        // The bundle keeps what it loaded, so the plain pointer stays good while the bundle is open.
        std::shared_ptr<Object> asset = reference->bundle
                                            ? LoadAsset(*reference->bundle, reference->asset, field.refType)
                                            : LoadTyped(reference->asset, field.refType);
        return asset.get();
    };
}

engine::ScreenObject* AssetBundleCache::Instantiate(engine::World& world, const TemplateAsset& source,
                                                    engine::ScreenObject* parent) {
    const auto& tree = source.GetTemplate();
    SKIFF_LOG_RETURN_IF(tree == nullptr, engine::Log::Error,
                        "AssetGameMgr: the template '" + source.Name() + "' was unloaded", nullptr);
    // The resolver is passed along so that asset references in the template's fields are looked up
    // in this cache.
    return engine::Instantiate(world, *tree, parent, MakeResolver());
}

// ---- State ----

std::optional<int32_t> AssetBundleCache::ReferenceCount(const std::string& bundleName) const {
    auto found = mAssetCache.find(bundleName);
    // No value means the bundle is not open. A count of 0 can be seen only while its dependencies
    // are being released.
    if (found == mAssetCache.end()) return std::nullopt;
    return found->second.reference;
}

std::vector<std::string> AssetBundleCache::OpenBundleNames() const {
    std::vector<std::string> names;
    for (const auto& [name, data] : mAssetCache) names.push_back(name);
    // Sorted so that the order of the names does not depend on how the cache stores its entries.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace skiff::host
