// Protected calls into scripts with a traceback message handler, and the stack guard they enter through.
#include "engine/lua/ScriptCall.h"

namespace skiff::engine::lua::detail {

CallStatus RunProtected(StateCore& core, int handlerIndex, int argumentCount, int resultCount) {
    lua_State* L = core.L;
    int status = lua_pcall(L, argumentCount, resultCount, handlerIndex);
    if (status == 0) return CallStatus(CallStatus::Outcome::Called);
    std::string message = ErrorValueText(L, -1);
    // The handler does not run for memory errors, and a failing handler leaves no traceback.
    std::string traceback;
    lua_rawgeti(L, LUA_REGISTRYINDEX, core.tracebackSlotRef);
    if (lua_type(L, -1) == LUA_TSTRING) traceback = ErrorValueText(L, -1);
    // LuaJIT reports a Lua stack overflow as a failed handler when not even the handler's frame fits
    // into what is left of the stack: the handler was never entered, so its mark is still unset.
    bool handlerEntered = lua_toboolean(L, -1) != 0;
    if (status == LUA_ERRERR && !handlerEntered) message = "stack overflow (" + message + ")";
    lua_pop(L, 1);
    lua_pushboolean(L, 0);
    lua_rawseti(L, LUA_REGISTRYINDEX, core.tracebackSlotRef);
    return CallStatus(CallStatus::Outcome::Failed, std::move(message), std::move(traceback));
}

std::string ErrorValueText(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    if (text != nullptr) return std::string(text, length);
    return "(error object is a " + TypeNameAt(L, index) + " value)";
}

std::string TypeNameAt(lua_State* L, int index) { return luaL_typename(L, index); }

} // namespace skiff::engine::lua::detail
