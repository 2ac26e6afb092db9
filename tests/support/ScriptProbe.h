#pragma once
// Helpers for tests that drive a live Lua state: set a global to a bound object, run a chunk (failing
// the test on a Lua error), read an expression back as text, and collect the calls scripts note in a
// global `calls` table. A fixture derives from it and says which state it talks to.

#include "engine/lua/Convert.h"
#include "engine/lua/LuaState.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace skiff::test {

class ScriptProbe {
public:
    virtual ~ScriptProbe() = default;

    template <typename T>
    void Global(const char* name, T* value) {
        engine::lua::LuaState& lua = ProbedState();
        engine::lua::StackView stack{lua.Raw(), lua.Core()};
        engine::lua::PushValue(stack, value);
        lua_setglobal(lua.Raw(), name);
    }
    void Run(std::string_view code) {
        auto result = ProbedState().RunChunk(code, "test.lua");
        ASSERT_TRUE(result) << result.ErrorText();
    }
    std::string Eval(std::string_view expression) {
        Run("evaluated = tostring(" + std::string(expression) + ")");
        lua_State* L = ProbedState().Raw();
        lua_getglobal(L, "evaluated");
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // The script calls noted since the last look, space-separated.
    std::string Calls() {
        std::string text = Eval("table.concat(calls, ' ')");
        Run("calls = {}");
        return text;
    }

protected:
    virtual engine::lua::LuaState& ProbedState() = 0;
};

} // namespace skiff::test
