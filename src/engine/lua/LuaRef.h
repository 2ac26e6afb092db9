#pragma once
// LuaRef: an owning registry reference to one Lua value, tied to the state it came from. It reads as unset
// once that state is disposed, and releasing it then does nothing. Copies take a reference of their own.

#include "engine/lua/StackView.h"

#include <memory>

namespace skiff::engine::lua {

class LuaRef {
public:
    LuaRef() = default;
    // References the value at `index` of `L` (any thread of the state); nil gives an unset reference.
    LuaRef(StateCore& core, lua_State* L, int index);
    LuaRef(const LuaRef& other);
    LuaRef& operator=(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef() { Release(); }

    void Release();
    bool IsSet() const { return mRef >= 0 && OpenCore() != nullptr; }
    // The core while its state is open, else nullptr.
    StateCore* OpenCore() const { return !mWeak.expired() && mCore->open ? mCore : nullptr; }
    // Pushes the value onto `L`, or nil when unset or when `L` belongs to another state.
    void Push(lua_State* L, const StateCore& core) const;
    // Whether both reference the same Lua value (rawequal); two unset references are equal.
    bool SameValue(const LuaRef& other) const;
    int RegistryIndex() const { return mRef; }

private:
    std::weak_ptr<StateCore> mWeak;
    StateCore* mCore = nullptr;
    int mRef = LUA_NOREF;
};

} // namespace skiff::engine::lua
