#pragma once
// ScriptValue: any value a script handed to the host (a listener's `data`), kept as a registry reference
// and handed back unchanged. Reads as nil once its state is disposed.

#include "engine/lua/Convert.h"
#include "engine/lua/LuaRef.h"

namespace skiff::engine::lua {

class ScriptValue {
public:
    ScriptValue() = default;
    // References the value at `index` (nil gives an empty value).
    ScriptValue(StateCore& core, lua_State* L, int index) : mRef(core, L, index) {}

    // Whether it holds a non-nil value of an open state.
    bool IsSet() const { return mRef.IsSet(); }
    explicit operator bool() const { return IsSet(); }
    void Release() { mRef.Release(); }
    bool SameValue(const ScriptValue& other) const { return mRef.SameValue(other.mRef); }
    const LuaRef& Reference() const { return mRef; }

private:
    LuaRef mRef;
};

template <>
struct ValueConvert<ScriptValue> {
    static bool Is(const StackView&, int) { return true; }
    static ScriptValue Get(const StackView& f, int i) { return ScriptValue(f.core, f.L, i); }
    static void Push(const StackView& f, const ScriptValue& value) { value.Reference().Push(f.L, f.core); }
};

} // namespace skiff::engine::lua
