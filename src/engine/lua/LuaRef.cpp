// Registry references that watch whether their state is still open.
#include "engine/lua/LuaRef.h"

#include <utility>

namespace skiff::engine::lua {

LuaRef::LuaRef(StateCore& core, lua_State* L, int index) {
    // A closed state or a nil leaves the members at their defaults, so the reference reads as
    // unset.
    if (!core.open || lua_isnoneornil(L, index)) return;
    // luaL_ref pops what it stores, so a duplicate goes in and the caller's stack stays as it was.
    lua_pushvalue(L, index);
    mRef = luaL_ref(L, LUA_REGISTRYINDEX);
    mWeak = core.weak_from_this();
    mCore = &core;
}

LuaRef::LuaRef(const LuaRef& other) {
    if (StateCore* core = other.OpenCore(); core != nullptr && other.mRef >= 0) {
        // The copy gets its own registry slot; sharing the number would let one owner's release
        // free the other's value.
        lua_rawgeti(core->L, LUA_REGISTRYINDEX, other.mRef);
        mRef = luaL_ref(core->L, LUA_REGISTRYINDEX);
        mWeak = other.mWeak;
        mCore = core;
    }
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this != &other) {
        LuaRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaRef::LuaRef(LuaRef&& other) noexcept
    : mWeak(std::move(other.mWeak)), mCore(std::exchange(other.mCore, nullptr)),
      mRef(std::exchange(other.mRef, LUA_NOREF)) {}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        // The old slot must be freed before mRef is overwritten, or its value would stay pinned in
        // the registry.
        Release();
        mWeak = std::move(other.mWeak);
        mCore = std::exchange(other.mCore, nullptr);
        mRef = std::exchange(other.mRef, LUA_NOREF);
    }
    return *this;
}

void LuaRef::Release() {
    if (StateCore* core = OpenCore(); core != nullptr && mRef >= 0) luaL_unref(core->L, LUA_REGISTRYINDEX, mRef);
    mWeak.reset();
    mCore = nullptr;
    // Makes a repeated Release harmless: luaL_ref may already have given the freed slot to another
    // value.
    mRef = LUA_NOREF;
}

void LuaRef::Push(lua_State* L, const StateCore& core) const {
    // Slot numbers mean something only within their own state; slot 7 elsewhere holds an unrelated
    // value.
    if (mRef >= 0 && mCore == &core && OpenCore() != nullptr)
        lua_rawgeti(L, LUA_REGISTRYINDEX, mRef);
    else
        lua_pushnil(L);
}

bool LuaRef::SameValue(const LuaRef& other) const {
    StateCore* core = OpenCore();
    StateCore* otherCore = other.OpenCore();
    // A reference whose state has closed counts as unset here, so it equals a default-constructed
    // one.
    if (core == nullptr || otherCore == nullptr || mRef < 0 || other.mRef < 0) return !IsSet() && !other.IsSet();
    if (core != otherCore) return false;
    lua_rawgeti(core->L, LUA_REGISTRYINDEX, mRef);
    lua_rawgeti(core->L, LUA_REGISTRYINDEX, other.mRef);
    // Compares the values, since one table referenced twice sits in two slots, say 5 and 9.
    bool same = lua_rawequal(core->L, -1, -2) != 0;
    lua_pop(core->L, 2);
    return same;
}

} // namespace skiff::engine::lua
