// The Lua loop of run delivery and its making.
#include "host/net/RunDeliverer.h"

#include "engine/io/Log.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace skiff::host {

namespace {

static_assert(std::is_standard_layout_v<RunCursor> && sizeof(bool) == 1);
static_assert(offsetof(RunCursor, at) == sizeof(void*) && offsetof(RunCursor, left) == sizeof(void*) + 4 &&
              offsetof(RunCursor, open) == sizeof(void*) + 8);

// The handler is looked up for every frame, raw, as a call by name does. The cursor moves on before the
// call, so a raising handler's frame counts as delivered.
constexpr std::string_view LOOP_SOURCE = R"(
local ffi, bit, G, missing = ...
local rawget, type = rawget, type
local bor, lshift = bit.bor, bit.lshift
local cast, bytesAt = ffi.cast, ffi.string
local cursorType = ffi.typeof("struct { const uint8_t *data; int32_t at; int32_t left; const bool *open; } *")
return function(pointer)
    local cursor = cast(cursorType, pointer)
    local data, open = cursor.data, cursor.open
    while cursor.left > 0 do
        local at = cursor.at
        -- Integer operations: the next frame's offset depends on this length, every cycle here counts.
        local length = bor(lshift(data[at], 8), data[at + 1])
        cursor.at = at + 2 + length
        cursor.left = cursor.left - 1
        local network = rawget(G, "network")
        local handler
        if type(network) == "table" then handler = rawget(network, "onmessage") end
        if type(handler) == "function" then
            handler(bytesAt(data + (at + 2), length))
        else
            missing(type(network) == "table", handler)
        end
        if not open[0] then return end
    end
end
)";

// missing(networkIsTable, value): logs, in the words of the state's own function look-up, why
// "network.onmessage" was not called.
int LogMissingMessageHandler(lua_State* L) {
    try {
        if (lua_toboolean(L, 1) && !lua_isnil(L, 2))
            engine::Log::Warning(std::string("Lua value 'network.onmessage' is not a function (it is a ") +
                                 luaL_typename(L, 2) + ")");
        else
            engine::Log::Warning("Lua function 'network.onmessage' not found");
    } catch (const std::exception&) {
        // A log line that cannot be written does not stop the delivery.
    }
    return 0;
}

// Pushes the state's library `name` ("ffi", "bit") as `require` would give it (loading it the same way
// when no script has yet), or returns false when the state has none.
bool PushLibrary(lua_State* L, const char* name) {
    int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    if (!lua_istable(L, -1)) return lua_settop(L, top), false;
    lua_getfield(L, -1, name);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, "_PRELOAD");
        if (!lua_istable(L, -1)) return lua_settop(L, top), false;
        lua_getfield(L, -1, name);
        lua_remove(L, -2);
        if (!lua_isfunction(L, -1)) return lua_settop(L, top), false;
        lua_pushstring(L, name);
        if (lua_pcall(L, 1, 1, 0) != 0 || !lua_istable(L, -1)) return lua_settop(L, top), false;
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);
    return true;
}

} // namespace

RunDeliverer::~RunDeliverer() { Release(); }

void RunDeliverer::Release() {
    if (std::shared_ptr<engine::lua::StateCore> core = mPreparedCore.lock();
        core != nullptr && core->open && core->L != nullptr && mRef != LUA_NOREF && mRef != LUA_REFNIL)
        luaL_unref(core->L, LUA_REGISTRYINDEX, mRef);
    mRef = LUA_NOREF;
    mPreparedFor = nullptr;
    mPreparedCore.reset();
}

bool RunDeliverer::Push(engine::lua::StateCore& core) {
    lua_State* L = core.L;
    // The same address with a live weak reference is the same state.
    if (mPreparedFor != &core || mPreparedCore.expired()) {
        Release();
        mPreparedFor = &core;
        mPreparedCore = core.weak_from_this();
        mRef = LUA_REFNIL;
        int top = lua_gettop(L);
        if (luaL_loadbuffer(L, LOOP_SOURCE.data(), LOOP_SOURCE.size(), "=network delivery") == 0 &&
            PushLibrary(L, "ffi") && PushLibrary(L, "bit")) {
            lua_pushvalue(L, LUA_GLOBALSINDEX);
            lua_pushcfunction(L, &LogMissingMessageHandler);
            if (lua_pcall(L, 4, 1, 0) == 0 && lua_isfunction(L, -1)) mRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_settop(L, top);
    }
    if (mRef == LUA_REFNIL) return false;
    lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    return true;
}

} // namespace skiff::host
