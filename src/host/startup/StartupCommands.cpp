// The commands of the start-up chain.
#include "host/startup/StartupCommands.h"

#include "engine/io/Log.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/BuiltinResources.h"
#include "host/core/Notice.h"
#include "host/net/NetGameMgr.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/PoolGameMgr.h"
#include "host/services/TimerGameMgr.h"
#include "host/services/Util.h"
#include "host/startup/PreloadMediator.h"
#include "host/startup/PreloadView.h"

namespace skiff::host {

void BindStartupCommands(AppFacade& facade) {
    facade.RegisterCommand<SplashCommand>(std::string(Notice::SPLASH));
    facade.RegisterCommand<PreloadCommand>(std::string(Notice::PRELOAD));
    facade.RegisterCommand<StartupCommand>(std::string(Notice::STARTUP));
    facade.RegisterCommand<ShowPreloadCommand>(std::string(Notice::SHOW_PRELOAD));
}

void SplashCommand::Execute(const engine::Notification&) {
    Util::Log("App Splash...");
    AppFacade& facade = AppFacade::Instance();
    if (DepthGameMgr* depth = facade.AddManager<DepthGameMgr>()) depth->Initialize();
    facade.SendNotification(std::string(Notice::PRELOAD));
}

PreloadView* PreloadCommand::ShowPreloadScreen() {
    AppFacade& facade = AppFacade::Instance();
    DepthGameMgr* depth = facade.AddManager<DepthGameMgr>();
    engine::ScreenObject* main = facade.MainObject();
    if (depth == nullptr || main == nullptr) return nullptr;
    auto source = BuiltinResources::LoadTemplate("PreloadView");
    if (source == nullptr) return nullptr;
    engine::Transform* root = depth->UIRoot();
    engine::ScreenObject* instance =
        engine::Instantiate(main->GetWorld(), *source, root != nullptr ? &root->GetScreenObject() : nullptr);
    if (instance == nullptr) return nullptr;
    PreloadView* view = instance->GetComponent<PreloadView>();
    facade.RegisterMediator(std::make_shared<PreloadMediator>(view));
    return view;
}

void PreloadCommand::Execute(const engine::Notification&) {
    Util::Log("App Preload...");
    ShowPreloadScreen();
    // The managers join here in their fixed order (language, asset bundles, scripts, audio, timers,
    // network, worker thread, pools, boot) as each one is built.
    AppFacade& facade = AppFacade::Instance();
    facade.AddManager<LangGameMgr>();
    // The fonts bundle is read from the file of the current language's font set.
    if (AssetGameMgr* assets = facade.AddManager<AssetGameMgr>())
        assets->SetFontSuffixSource(LangGameMgr::FontSuffixSource());
    facade.AddManager<LuaGameMgr>();
    facade.AddManager<AudioGameMgr>();
    facade.AddManager<TimerGameMgr>();
    facade.AddManager<NetGameMgr>();
    facade.AddManager<ThreadGameMgr>();
    facade.AddManager<PoolGameMgr>();
    // The boot starts at the boot manager's wake-up, so it comes last.
    facade.AddManager<MainGameMgr>();
}

void ShowPreloadCommand::Execute(const engine::Notification&) { PreloadCommand::ShowPreloadScreen(); }

void StartupCommand::Execute(const engine::Notification&) {
    Util::Log("App Startup...");
    AppFacade& facade = AppFacade::Instance();
    // The managers are initialised in their fixed order (language, asset bundles, scripts, network,
    // audio) as each one is built. Nothing here is caught: a manager that fails (a script error in the
    // main script) throws, and the managers after it, the preload screen and its mediator stay as they are.
    if (LangGameMgr* lang = facade.GetManager<LangGameMgr>()) lang->Initialize();
    if (AssetGameMgr* assets = facade.GetManager<AssetGameMgr>()) assets->Initialize();
    if (LuaGameMgr* lua = facade.GetManager<LuaGameMgr>()) lua->Initialize();
    if (NetGameMgr* net = facade.GetManager<NetGameMgr>()) net->Initialize();
    if (AudioGameMgr* audio = facade.GetManager<AudioGameMgr>()) audio->Initialize();
    auto mediator = facade.RetrieveMediatorAs<PreloadMediator>(PreloadMediator::NAME);
    if (mediator != nullptr) {
        if (PreloadView* view = mediator->View()) view->GetWorld().Destroy(view->GetScreenObject());
    }
    facade.RemoveMediator(PreloadMediator::NAME);
}

} // namespace skiff::host
