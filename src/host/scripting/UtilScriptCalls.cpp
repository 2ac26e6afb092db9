// The state the script-call family of Util goes through: the Lua manager's, found anew at every call.
#include "host/core/AppFacade.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/Util.h"

namespace skiff::host {

engine::lua::LuaState* Util::ScriptState() {
    LuaGameMgr* manager = AppFacade::Instance().GetManager<LuaGameMgr>();
    if (manager == nullptr) return nullptr;
    engine::lua::LuaState* state = manager->State();
    return state != nullptr && state->IsOpen() ? state : nullptr;
}

} // namespace skiff::host
