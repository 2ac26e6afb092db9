// Launching the host inside the engine app.
#include "host/startup/HostApplication.h"

#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "host/core/AppFacade.h"
#include "host/core/BuiltinResources.h"
#include "host/core/GameConst.h"
#include "host/scripting/BootScriptLinks.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/startup/HostComponents.h"
#include "host/startup/StartupCommands.h"
#include "host/startup/SubsystemLinks.h"

namespace skiff::host {

HostApplication::HostApplication(const LaunchOptions& options) {
    // The facade of this run is made here, before any object or thread of the run can reach it, and its
    // context releases it when the run ends.
    BindStartupCommands(AppFacade::Instance());
    engine::Paths::Configure(options.package, options.dataDir, options.applicationIdentifier);
    engine::Device& device = mApp.GetDevice();
    device.SetApplicationIdentifier(options.applicationIdentifier);
    device.SetScreenSize(options.screenWidth, options.screenHeight);
    if (options.fixedStep) mApp.GetClock().SetFixedStep(1.0f / 30.0f);
    RegisterHostComponents(mApp.GetWorld().Registry());
    GameConst::UseStoredSettings(
        std::make_shared<engine::StoredSettings>(engine::Paths::PersistentDataPath() + "/settings.db"));
    LuaGameMgr::SetLaunchScriptFolders(options.scriptFolders);
    LinkScriptHostIntoBoot();
    LinkBridgeIntoBoot();
    LinkBridgeIntoStreamImages();
    LinkOverlayIntoUtil();
}

bool HostApplication::Launch() {
    auto scene = BuiltinResources::LoadTemplate("scenes/Main");
    if (scene == nullptr) return false;
    mApp.GetWorld().AddScene(scene);
    return mApp.GetWorld().LoadSceneNow(0);
}

void HostApplication::RunFrames(int count) {
    for (int i = 0; i < count && !mApp.QuitRequested(); ++i) mApp.Frame();
}

} // namespace skiff::host
