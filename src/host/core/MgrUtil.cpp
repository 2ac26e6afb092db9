// Manager accessors through the facade.
#include "host/core/MgrUtil.h"

#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/HostClasses.h"
#include "host/net/NetGameMgr.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"

namespace skiff::host {

// Managers are looked up in the single facade on each call and no pointer is kept here, so an
// accessor gives the facade's current answer and not one remembered from an earlier call. The
// manager's class alone selects the entry. The type lookup takes another path and goes by name to
// the table of host classes.
AssetGameMgr* MgrUtil::GetAssetGameMgr() { return AppFacade::Instance().GetManager<AssetGameMgr>(); }

DepthGameMgr* MgrUtil::GetDepthGameMgr() { return AppFacade::Instance().GetManager<DepthGameMgr>(); }

LuaGameMgr* MgrUtil::GetLuaGameMgr() { return AppFacade::Instance().GetManager<LuaGameMgr>(); }

MainGameMgr* MgrUtil::GetMainGameMgr() { return AppFacade::Instance().GetManager<MainGameMgr>(); }

NetGameMgr* MgrUtil::GetNetGameMgr() { return AppFacade::Instance().GetManager<NetGameMgr>(); }

ThreadGameMgr* MgrUtil::GetThreadGameMgr() { return AppFacade::Instance().GetManager<ThreadGameMgr>(); }

// Answers with a class description, not a manager instance, so a result other than nullptr does
// not show that such a manager is registered.
const engine::ComponentType* MgrUtil::GetType(std::string_view className) { return FindHostClass(className); }
LangGameMgr* MgrUtil::GetLangGameMgr() { return AppFacade::Instance().GetManager<LangGameMgr>(); }

AudioGameMgr* MgrUtil::GetAudioGameMgr() { return AppFacade::Instance().GetManager<AudioGameMgr>(); }

} // namespace skiff::host
