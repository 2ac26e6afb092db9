// Application launch at the first scene's start.
#include "host/startup/Main.h"

#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/sdk/AnalyticsGameSdk.h"

namespace skiff::host {

void Main::Start() {
    AppFacade& facade = AppFacade::Instance();
    // The first main object survives scene loads and keeps running; the scene's new one, made when the
    // game restarts, goes before it does anything else.
    if (facade.MainObject() != nullptr) {
        GetWorld().DestroyImmediate(GetScreenObject());
        return;
    }
    engine::Device& device = GetApp().GetDevice();
    GameConst::Identifier = device.ApplicationIdentifier();
    device.SetScreenSleepTimeout(engine::SleepTimeout::NeverSleep);
    device.SetTargetFrameRate(GameConst::GameFrameRate);
    // The application id is a setting (SKIFF_ANALYTICS_APPID), "7E19A05D6F2B48C3A9D07E15B62F4C88" by default.
    AnalyticsGameSdk::Init(AnalyticsGameSdk::ConfiguredAppId(), AnalyticsGameSdk::DEFAULT_CHANNEL);
    GetWorld().KeepAcrossSceneChange(GetScreenObject());
    facade.Startup(GetScreenObject());
    device.SetMultiTouchEnabled(false);
}

} // namespace skiff::host
