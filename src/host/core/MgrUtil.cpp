// Manager accessors through the facade.
#include "host/core/MgrUtil.h"

#include "engine/loop/App.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"

namespace skiff::host {

AssetGameMgr* MgrUtil::GetAssetGameMgr() { return AppFacade::Instance().GetManager<AssetGameMgr>(); }

DepthGameMgr* MgrUtil::GetDepthGameMgr() { return AppFacade::Instance().GetManager<DepthGameMgr>(); }

LuaGameMgr* MgrUtil::GetLuaGameMgr() { return AppFacade::Instance().GetManager<LuaGameMgr>(); }

MainGameMgr* MgrUtil::GetMainGameMgr() { return AppFacade::Instance().GetManager<MainGameMgr>(); }

ThreadGameMgr* MgrUtil::GetThreadGameMgr() { return AppFacade::Instance().GetManager<ThreadGameMgr>(); }

LangGameMgr* MgrUtil::GetLangGameMgr() { return AppFacade::Instance().GetManager<LangGameMgr>(); }

AudioGameMgr* MgrUtil::GetAudioGameMgr() { return AppFacade::Instance().GetManager<AudioGameMgr>(); }

const engine::ComponentType* MgrUtil::GetType(std::string_view className) {
    engine::App* app = engine::App::Current();
    if (app == nullptr) return nullptr;
    // Full names carry the host's namespace prefix; the registry knows the simple names.
    size_t dot = className.rfind('.');
    return app->GetWorld().Registry().Find(dot == std::string_view::npos ? className : className.substr(dot + 1));
}

} // namespace skiff::host
