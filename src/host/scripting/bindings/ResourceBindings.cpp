// Script names of the resources: AssetGameMgr, and instantiating the templates it loads.
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <optional>
#include <string>

namespace skiff::host::bindings {

// Exposes the asset manager's loading and unloading calls to scripts, together with a static
// function that turns a loaded template into a screen object. The manager entries forward to the
// instance they are called on. Instantiate has no such instance, so it looks the manager up
// through AppFacade on each call and falls back to the engine's own Instantiate when there is
// none. Both routes build in the current world under the same optional parent.
void BindResources(engine::lua::Binder& binder) {
    using engine::Object;
    // LoadAsset has two forms: one takes a single path, the other a bundle, an asset and an
    // optional type. With the type left out, LoadAsset("ui", "icon") reaches the host as
    // LoadAsset("ui", "icon", ""). UnloadUnusedAssets converts its result to double, the usual
    // number type of Lua.
    binder
        .Class<AssetGameMgr>("AssetGameMgr") // sic: the name scripts use
        .Base<GameMgr>()
        .Method("Initialize", [](AssetGameMgr& self) { self.Initialize(); })
        .Method("LoadAssetBundle",
                [](AssetGameMgr& self, const std::string& name) { return self.LoadAssetBundle(name); })
        .Method("UnloadAssetBundle", [](AssetGameMgr& self, const std::string& name) { self.UnloadAssetBundle(name); })
        .Method("UnloadAllAssetBundle", [](AssetGameMgr& self, bool dispose) { self.UnloadAllAssetBundle(dispose); })
        .Method("GetAssetBundle", [](AssetGameMgr& self, const std::string& name) { return self.GetAssetBundle(name); })
        .Method("GetAssetBundleName",
                [](AssetGameMgr& self, const std::string& path) { return self.GetAssetBundleName(path); })
        .Method("LoadAsset", [](AssetGameMgr& self, const std::string& path) { return self.LoadAsset(path); })
        // By bundle name and asset name, of a bundle type ("sprite", "text", ...) or any type.
        .Method("LoadAsset",
                [](AssetGameMgr& self, const std::string& bundle, const std::string& asset,
                   std::optional<std::string> type) { return self.LoadAsset(bundle, asset, type.value_or("")); })
        .Method("LoadSprite", [](AssetGameMgr& self, const std::string& path) { return self.LoadSprite(path); })
        .Method("LoadSprites", [](AssetGameMgr& self, const std::string& path) { return self.LoadSprites(path); })
        .Method("LoadTexture", [](AssetGameMgr& self, const std::string& path) { return self.LoadTexture(path); })
        .Method("LoadText", [](AssetGameMgr& self, const std::string& path) { return self.LoadText(path); })
        .Method("LoadMaterial", [](AssetGameMgr& self, const std::string& path) { return self.LoadMaterial(path); })
        .Method("LoadAudioClip", [](AssetGameMgr& self, const std::string& path) { return self.LoadAudioClip(path); })
        .Method("LoadVideoClip", [](AssetGameMgr& self, const std::string& path) { return self.LoadVideoClip(path); })
        .Method("LoadAll", [](AssetGameMgr& self, const std::string& path) { return self.LoadAll(path); })
        .Method("LoadUncachedAsset",
                [](AssetGameMgr& self, const std::string& path) { return self.LoadUncachedAsset(path); })
        .Method("AddAssetFlag", [](AssetGameMgr& self, const std::string& name) { self.AddAssetFlag(name); })
        .Method("UnloadAsset", [](AssetGameMgr& self, Object* asset) { self.UnloadAsset(asset); })
        .Method("UnloadUnusedAssets",
                [](AssetGameMgr& self) { return static_cast<double>(self.UnloadUnusedAssets()); });

    // A template loaded from a bundle, built under `parent` (the scene root without one), its asset
    // references resolved through the asset-bundle manager.
    binder.Class<engine::ScreenObject>("ScreenObject")
        .Static("Instantiate",
                [](const TemplateAsset& source, std::optional<engine::ScreenObject*> parent) -> engine::ScreenObject* {
                    // The lookup can give null, which is why both branches below exist.
                    AssetGameMgr* assets = AppFacade::Instance().GetManager<AssetGameMgr>();
                    engine::World& world = CurrentWorld();
                    // A missing parent and an explicit null one both end up as nullptr here, so
                    // the code below has a single case to handle.
                    engine::ScreenObject* under = parent.value_or(nullptr);
                    // The manager receives the whole template asset, not just the template inside
                    // it. The check for a missing template below therefore covers the fallback
                    // alone.
                    if (assets != nullptr) return assets->Instantiate(world, source, under);
                    // The next line dereferences the template, so an asset that holds none has to
                    // leave here with a null result.
                    if (source.GetTemplate() == nullptr) return nullptr;
                    // Without a manager only the bare template is passed on, so this route has no
                    // asset manager to resolve references through.
                    return engine::Instantiate(world, *source.GetTemplate(), under);
                });
}

} // namespace skiff::host::bindings
