#pragma once
// ScriptFunction: a Lua function held by the host (a listener's onClick, a manager's pause handler). It is
// a registry reference tied to the state it came from: released by its holder, unset once that state is
// disposed, and calling an unset one does nothing.

#include "engine/lua/LuaRef.h"
#include "engine/lua/ScriptCall.h"

namespace skiff::engine::lua {

class ScriptFunction {
public:
    ScriptFunction() = default;
    // References the function at `index`; any other value (nil included) gives an unset function.
    ScriptFunction(StateCore& core, lua_State* L, int index)
        : mRef(lua_isfunction(L, index) ? LuaRef(core, L, index) : LuaRef()) {}

    bool IsSet() const { return mRef.IsSet(); }
    explicit operator bool() const { return IsSet(); }
    void Release() { mRef.Release(); }
    bool SameFunction(const ScriptFunction& other) const { return mRef.SameValue(other.mRef); }
    const LuaRef& Reference() const { return mRef; }

    // Calls the function with the converted arguments and drops its results. Missing when unset.
    template <typename... Args>
    CallStatus Call(Args&&... args) const {
        return detail::CallScript(mRef.OpenCore(), PushSelf(), std::forward<Args>(args)...);
    }

    // Calls it and converts its first result: none when unset or when it returned nil; an error when it
    // failed or returned a value of another type.
    template <typename R, typename... Args>
    Result<std::optional<R>> Invoke(Args&&... args) const {
        return detail::InvokeScript<R>(mRef.OpenCore(), "script function", PushSelf(), std::forward<Args>(args)...);
    }

private:
    // A named type rather than a lambda behind `auto`, so that the call templates above may use it before
    // this point (clang refuses a deduced return type used before its definition).
    struct SelfPusher {
        const ScriptFunction* self;
        bool operator()(StateCore& core) const {
            lua_rawgeti(core.L, LUA_REGISTRYINDEX, self->mRef.RegistryIndex());
            return true;
        }
    };
    SelfPusher PushSelf() const { return SelfPusher{this}; }

    LuaRef mRef;
};

template <>
struct ValueConvert<ScriptFunction> {
    static bool Is(const StackView& f, int i) { return lua_isnoneornil(f.L, i) || lua_isfunction(f.L, i); }
    static ScriptFunction Get(const StackView& f, int i) { return ScriptFunction(f.core, f.L, i); }
    static void Push(const StackView& f, const ScriptFunction& function) { function.Reference().Push(f.L, f.core); }
};

} // namespace skiff::engine::lua
