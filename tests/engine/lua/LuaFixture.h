#pragma once
// A Lua state with a binder for the script-engine tests, and helpers that run a snippet as "test.lua" and
// read back its first error line or a global.

#include "engine/lua/Binder.h"
#include "engine/lua/LuaState.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace skiff::testing {

class LuaFixture : public ::testing::Test {
protected:
    engine::lua::LuaState state;
    engine::lua::Binder binder{state};

    // Runs `code`; fails the test when it raises.
    void Run(std::string_view code) {
        auto result = state.RunChunk(code, "test.lua");
        ASSERT_TRUE(result.Ok()) << result.ErrorText();
    }

    // Runs `code`, which must raise; returns the error message without its traceback.
    std::string ErrorOf(std::string_view code) {
        auto result = state.RunChunk(code, "test.lua");
        if (result.Ok()) {
            ADD_FAILURE() << "expected an error from: " << code;
            return {};
        }
        const std::string& text = result.ErrorText();
        return text.substr(0, text.find("\nstack traceback:"));
    }

    // The value of a Lua expression, converted to T.
    template <typename T>
    T Eval(std::string_view expression) {
        Run("__result = " + std::string(expression));
        lua_State* L = state.Raw();
        lua_getglobal(L, "__result");
        engine::lua::StackView stack{L, state.Core()};
        EXPECT_TRUE(engine::lua::Param<T>::Is(stack, -1)) << expression << " has type " << luaL_typename(L, -1);
        T converted = engine::lua::Param<T>::Get(stack, -1);
        lua_pop(L, 1);
        return converted;
    }
};

} // namespace skiff::testing
