// Tearing one host run's class-wide state down to its launch state.
#include "host/startup/HostContext.h"

#include "engine/mvc/Facade.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/resources/UIStreamImage.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/sdk/AesTool.h"
#include "host/sdk/AnalyticsGameSdk.h"
#include "host/sdk/Androidkoltasdk.h"
#include "host/services/Util.h"

namespace skiff::host {

HostContext::~HostContext() {
    // The facade goes first: its mediators may still refer to the values below while they are removed.
    engine::Facade::ReleaseSlot();
    MainGameMgr::Links() = BootLinks{};
    Util::Links() = UtilLinks{};
    UIStreamImage::Links() = StreamImageLinks{};
    LuaGameMgr::SetLaunchScriptFolders({});
    GameConfig::Store() = ConfigStore{};
    // Closes the settings database, so the run's data folder can be removed.
    GameConst::UseStoredSettings(nullptr);
    GameConst::RestoreLaunchValues();
    // The workers are gone with the run's objects; what they left queued belongs to no one.
    ThreadGameMgr::DropQueuedJobs();
    // The kept analytics account and the SDK in use (the desktop file of this run's data folder).
    AnalyticsGameSdk::UseSdk(nullptr);
    Androidkoltasdk::STREAM_PATH.clear();
    // A salt set by the run; the next one reads the environment's or the default again.
    AesTool::SetSalt({});
}

} // namespace skiff::host
