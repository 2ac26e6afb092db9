// The state the script-call family of Util goes through: the one of the script manager the facade has
// registered, reached through its ScriptStateOwner face.
#include "host/core/AppFacade.h"
#include "host/core/ScriptStateOwner.h"
#include "host/services/Util.h"

namespace skiff::host {

engine::lua::LuaState* Util::ScriptState() {
    // Every network message comes through here, so the facade's answer (and its cast) is kept until its
    // registry changes; the weak handle reads empty once that manager is destroyed. Main thread only.
    static uint64_t generation = 0;
    static engine::Ref<engine::Component> registered;
    static const ScriptStateOwner* owner = nullptr;
    AppFacade& facade = AppFacade::Instance();
    if (generation != facade.RegistryGeneration()) {
        engine::Component* manager = facade.FindManager(ScriptStateOwner::MANAGER_NAME);
        registered = engine::Ref<engine::Component>(manager);
        owner = dynamic_cast<const ScriptStateOwner*>(manager);
        generation = facade.RegistryGeneration();
    }
    if (!registered || owner == nullptr) return nullptr;
    engine::lua::LuaState* state = owner->OwnedScriptState();
    return state != nullptr && state->IsOpen() ? state : nullptr;
}

} // namespace skiff::host
