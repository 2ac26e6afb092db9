#pragma once
// StackView: what every conversion needs while it works on a Lua stack: the running thread and its state's
// core, and the last instance argument recognised (a bound call checks an argument's type, then converts it).

#include "engine/lua/StateCore.h"

namespace skiff::engine::lua {

struct Box;

struct StackView {
    lua_State* L;
    StateCore& core;
    // Valid for positive stack indices only, which do not move during one bound call.
    mutable int cachedIndex = 0;
    mutable Box* cachedBox = nullptr;
};

} // namespace skiff::engine::lua
