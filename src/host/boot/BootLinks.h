#pragma once
// What the boot manager needs from parts of the host that live elsewhere (the native SDK bridge, the
// Lua manager, named script calls). Whoever owns those parts fills these in once at launch; an empty
// one is skipped, so the boot runs without them (tests, tools).

#include "engine/loop/Routine.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skiff::host {

// One argument of a named script call, in the types the boot passes.
using ScriptArgument = std::variant<int32_t, float, std::string>;

struct BootLinks {
    // At the boot manager's wake-up: fetch (and so create) the native SDK bridge.
    std::function<void()> fetchNativeSdk;
    // The Lua manager's Restart step sequence (close the old state, prepare a fresh one).
    std::function<engine::Routine()> restartLua;
    // The named script call ("gamemgr.addfileprogress" ...); a function the scripts lack is not called.
    std::function<void(std::string_view name, const std::vector<ScriptArgument>& arguments)> callLuaFunction;
    // "Reclaim memory that is no longer referenced": a full collection of the Lua state.
    std::function<void()> collectGarbage;
};

} // namespace skiff::host
