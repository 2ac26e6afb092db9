#pragma once
// Registers every class scripts can reach: the engine types screens are built from (under plain names of
// our own), then the host's classes under their own names, each after its base.

#include "engine/lua/LuaState.h"

namespace skiff::host {

void RegisterHostBindings(engine::lua::LuaState& state);

} // namespace skiff::host
