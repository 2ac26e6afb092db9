// The state the script-call family of Util goes through: the one of the script manager the facade has
// registered, reached through its ScriptStateOwner face.
#include "host/core/AppFacade.h"
#include "host/core/ScriptStateOwner.h"
#include "host/services/Util.h"

namespace skiff::host {

engine::lua::LuaState* Util::ScriptState() {
    const ScriptStateOwner* owner = AppFacade::Instance().ScriptManager();
    if (owner == nullptr) return nullptr;
    engine::lua::LuaState* state = owner->OwnedScriptState();
    return state != nullptr && state->IsOpen() ? state : nullptr;
}

} // namespace skiff::host
