// The state the script-call family of Util goes through: the Lua manager's, as the facade registers it.
#include "host/core/AppFacade.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/Util.h"

namespace skiff::host {

engine::lua::LuaState* Util::ScriptState() {
    // Every network message comes through here, so the facade's answer is kept until its registry
    // changes; the weak handle reads empty once that manager is destroyed. Main thread only.
    static uint64_t generation = 0;
    static engine::Ref<LuaGameMgr> registered;
    AppFacade& facade = AppFacade::Instance();
    if (generation != facade.RegistryGeneration()) {
        registered = engine::Ref<LuaGameMgr>(facade.GetManager<LuaGameMgr>());
        generation = facade.RegistryGeneration();
    }
    LuaGameMgr* manager = registered.Get();
    if (manager == nullptr) return nullptr;
    engine::lua::LuaState* state = manager->State();
    return state != nullptr && state->IsOpen() ? state : nullptr;
}

} // namespace skiff::host
