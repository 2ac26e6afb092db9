#pragma once
// The face the facade's script manager shows to the host's calls into the scripts (Util's script-call
// family), so that those reach the Lua state without depending on the scripting subsystem that owns it.

#include "engine/lua/LuaState.h"

#include <string_view>

namespace skiff::host {

class ScriptStateOwner {
public:
    // The class name the script manager is registered under with the facade.
    static constexpr std::string_view MANAGER_NAME = "LuaGameMgr";

    virtual ~ScriptStateOwner() = default;
    // The manager's Lua state, or nullptr while it has none.
    virtual engine::lua::LuaState* OwnedScriptState() const = 0;
};

} // namespace skiff::host
