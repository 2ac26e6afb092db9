#pragma once
// Frame: what every conversion needs while it works on a Lua stack: the running thread and its state's
// core, and where the instance marker sits (an upvalue of a bound function, or fetched on demand).

#include "engine/lua/StateCore.h"

namespace skiff::engine::lua {

struct Frame {
    lua_State* L;
    StateCore& core;
    // Pseudo-index of the marker table, or 0 when it must be read from the registry.
    int markerIndex = 0;

    void PushMarker() const {
        if (markerIndex != 0)
            lua_pushvalue(L, markerIndex);
        else
            lua_rawgeti(L, LUA_REGISTRYINDEX, core.markerRef);
    }
};

} // namespace skiff::engine::lua
