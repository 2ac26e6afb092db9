// The C entry of every bound member: picks the overload whose parameter types fit, calls it, and turns a
// host exception or a mismatch into a Lua error raised only after every C++ object of the call is gone.
#include "engine/lua/Overload.h"

#include <cstring>
#include <exception>

namespace skiff::engine::lua {

namespace {

// Chunk name of the binder's own Lua closures (property access), which error positions skip.
constexpr const char* BINDER_CHUNK = "=[binder]";

enum class Outcome { Results, Raise };

// Everything C++ happens here. On failure the message is left on the Lua stack and Raise returned; by the
// time the caller raises it, this frame and its objects (arguments, the exception) are destroyed.
Outcome RunMember(lua_State* L, const Member& member, int& results) {
    StateCore& core = member.Core();
    Frame frame{L, core, lua_upvalueindex(2)};
    std::string message;
    try {
        if (core.StackExhausted()) {
            message = "stack overflow";
        } else {
            for (const auto& overload : member.Overloads()) {
                int count = overload->TryCall(frame);
                if (count != kNoMatch) {
                    results = count;
                    return Outcome::Results;
                }
            }
            message = member.NoMatchText();
        }
    } catch (const std::exception& error) {
        message = error.what();
    }
    std::string text = ScriptPosition(L) + message;
    lua_pushlstring(L, text.data(), text.size());
    return Outcome::Raise;
}

int DispatchMember(lua_State* L) {
    const auto* member = static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    int results = 0;
    if (RunMember(L, *member, results) == Outcome::Raise) return lua_error(L);
    return results;
}

} // namespace

void PushDispatcher(StateCore& core, Member& member) {
    lua_pushlightuserdata(core.L, &member);
    lua_rawgeti(core.L, LUA_REGISTRYINDEX, core.markerRef);
    lua_pushcclosure(core.L, DispatchMember, 2);
}

std::string ScriptPosition(lua_State* L) {
    lua_Debug info;
    for (int level = 1; level <= 3 && lua_getstack(L, level, &info) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &info) == 0) break;
        if (std::strcmp(info.source, BINDER_CHUNK) == 0) continue;
        if (info.currentline <= 0) break;
        return std::string(info.short_src) + ":" + std::to_string(info.currentline) + ": ";
    }
    return {};
}

const char* BinderChunkName() { return BINDER_CHUNK; }

} // namespace skiff::engine::lua
