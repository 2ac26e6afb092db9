// The C entry of bound members with several forms: picks the overload whose parameter types fit, calls
// it, and turns a host exception or a mismatch into a Lua error raised only after every C++ object of the
// call is gone. Also the error text shared with the single-form entries.
#include "engine/lua/Overload.h"

#include <cstring>
#include <exception>

namespace skiff::engine::lua {

namespace {

// Chunk name of the binder's own Lua closures (property access), which error positions skip.
constexpr const char* BINDER_CHUNK = "=[binder]";

// Everything C++ happens here: the results count, or RAISE with the message on the stack. By the time
// the caller raises it, this frame and its objects (arguments, the exception) are destroyed.
int RunOverloads(lua_State* L, const Member& member) {
    StateCore& core = member.Core();
    StackView stack{L, core};
    try {
        if (core.StackExhausted()) return PushCallError(L, "stack overflow");
        for (const auto& overload : member.Overloads()) {
            int count = overload->TryCall(stack);
            if (count != NO_MATCH) return count;
        }
        return PushCallError(L, member.NoMatchText().c_str());
    } catch (const std::exception& error) {
        return PushCallError(L, error.what());
    }
}

} // namespace

int PushCallError(lua_State* L, const char* message) {
    std::string text = ScriptPosition(L) + message;
    lua_pushlstring(L, text.data(), text.size());
    return RAISE;
}

int DispatchMember(lua_State* L) {
    int results = RunOverloads(L, *static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1))));
    if (results == RAISE) return lua_error(L);
    return results;
}

void PushDispatcher(StateCore& core, Member& member) {
    lua_pushlightuserdata(core.L, &member);
    const Overload* single = member.SingleForm();
    lua_pushcclosure(core.L, single != nullptr ? single->SingleFormEntry() : DispatchMember, 1);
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
