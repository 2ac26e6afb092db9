// The in-game restart (the first scene again, a fresh Lua state, closed bundles, a new preload screen,
// the boot from the remote configuration on) and the repair that forgets the cached version lists first.
#include "host/boot/MainGameMgr.h"

#include "engine/object/World.h"
#include "host/boot/BootLog.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/DepthGameMgr.h"

#include <filesystem>

namespace skiff::host {

void MainGameMgr::ExitGame() {
    BootLog("Exit Game...");      // sic: log readers
    StopRoutine("StartAddAsset"); // sic: a fixed name
    engine::World& world = GetWorld();
    if (mSceneListener != 0) world.RemoveSceneLoadedListener(mSceneListener);
    // A weak handle: the manager may be gone by the time the scene has loaded.
    engine::Ref<MainGameMgr> self(this);
    mSceneListener = world.AddSceneLoadedListener([self](size_t sceneIndex) {
        if (MainGameMgr* manager = self.Get()) manager->OnSceneLoaded(sceneIndex);
    });
    world.RequestSceneLoad(0);
}

void MainGameMgr::OnSceneLoaded(size_t) {
    if (mSceneListener != 0) GetWorld().RemoveSceneLoadedListener(mSceneListener);
    mSceneListener = 0;
    StartRoutine(RestartGame(), "RestartGame");
}

engine::Routine MainGameMgr::RestartGame() {
    if (Links().restartLua) co_await Links().restartLua();
    if (DepthGameMgr* depth = facade->GetManager<DepthGameMgr>()) depth->Initialize();
    co_await engine::NextFrame{};
    facade->SendNotification(std::string(Notice::SHOW_PRELOAD));
    co_await engine::NextFrame{};
    if (AssetGameMgr* assets = facade->GetManager<AssetGameMgr>()) assets->UnloadAllAssetBundle(true);
    co_await engine::NextFrame{};
    if (Links().collectGarbage) Links().collectGarbage();
    co_await engine::NextFrame{};
    co_await LoadConfig();
}

void MainGameMgr::RepairGame() {
    BootLog("Repair Game..."); // sic: log readers
    const std::string cache = GameConst::CachePath();
    std::error_code ignored; // a missing list is no error
    std::filesystem::remove(cache + std::string(GameConst::FileData), ignored);
    std::filesystem::remove(cache + std::string(GameConst::FileDataTxt), ignored);
    ExitGame();
}

} // namespace skiff::host
