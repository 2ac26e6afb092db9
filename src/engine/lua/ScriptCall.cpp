// Protected calls into scripts with a traceback message handler, and the stack guard they enter through.
#include "engine/lua/ScriptCall.h"

namespace skiff::engine::lua::detail {

bool CanEnter(StateCore& core, int slots) {
    return !core.StackExhausted() && lua_checkstack(core.L, slots) != 0;
}

int PushMessageHandler(StateCore& core) {
    lua_rawgeti(core.L, LUA_REGISTRYINDEX, core.tracebackRef);
    return lua_gettop(core.L);
}

CallStatus RunProtected(StateCore& core, int handlerIndex, int argumentCount, int resultCount) {
    if (lua_pcall(core.L, argumentCount, resultCount, handlerIndex) == 0) return CallStatus(CallStatus::Outcome::Called);
    return CallStatus(CallStatus::Outcome::Failed, ErrorValueText(core.L, -1));
}

std::string ErrorValueText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    if (text != nullptr) return std::string(text, length);
    return "(error object is a " + TypeNameAt(L, index) + " value)";
}

std::string TypeNameAt(lua_State* L, int index) { return luaL_typename(L, index); }

} // namespace skiff::engine::lua::detail
