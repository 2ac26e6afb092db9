// Tearing one host run's class-wide state down to its launch state.
#include "host/startup/HostContext.h"

#include "engine/mvc/Facade.h"
#include "host/boot/MainGameMgr.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/resources/UIStreamImage.h"
#include "host/scripting/LuaGameMgr.h"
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
}

} // namespace skiff::host
