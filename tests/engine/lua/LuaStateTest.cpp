// The Lua state: chunks with tracebacks, the host file loader behind require and dofile, endless recursion
// turned into errors, and disposal that leaves every reference unset.
#include "LuaFixture.h"

#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <map>

namespace skiff::testing {
namespace {

using engine::lua::CallStatus;
using engine::lua::LoadedChunk;
using engine::lua::ScriptFunction;
using engine::lua::ScriptValue;

// Serves chunks from memory. The loader writes down each name it is asked for, so a test can check
// both how a module name becomes a file name and how often it is read.
class LuaStateTest : public LuaFixture {
protected:
    // The loader keeps `this` and looks into mFiles at each request. An empty optional means there
    // is no such file, while an exception means the read itself failed.
    void UseFiles(std::map<std::string, std::string> files) {
        mFiles = std::move(files);
        state.SetFileLoader([this](std::string_view name) -> std::optional<LoadedChunk> {
            mAsked.emplace_back(name);
            if (name == "broken/throws") throw std::runtime_error("bundle is closed");
            auto found = mFiles.find(std::string(name));
            if (found == mFiles.end()) return std::nullopt;
            return LoadedChunk{found->second, {}};
        });
    }

    std::map<std::string, std::string> mFiles;
    std::vector<std::string> mAsked;
};

TEST_F(LuaStateTest, ErrorsCarryTheMessageAndATraceback) {
    auto result = state.RunChunk("local function inner() error('bad thing') end\ninner()", "main.lua");
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.ErrorText().find("main.lua:1: bad thing"), std::string::npos) << result.ErrorText();
    EXPECT_NE(result.ErrorText().find("stack traceback:"), std::string::npos);
    EXPECT_NE(result.ErrorText().find("in function 'inner'"), std::string::npos);

    // Lua shows a chunk name that starts with '=' without the sign and otherwise as it stands.
    // rfind from position 0 matches only at the very start of the text.
    auto syntax = state.RunChunk("local = 1", "=config");
    ASSERT_FALSE(syntax.Ok());
    EXPECT_EQ(syntax.ErrorText().rfind("config:1:", 0), 0u) << syntax.ErrorText();

    EXPECT_EQ(ErrorOf("error({})"), "(error object is a table value)");
    EXPECT_EQ(ErrorOf("error(setmetatable({}, {__tostring = function() return 'custom' end}))"), "custom");
}

TEST_F(LuaStateTest, RequireAndDofileReadThroughTheHostLoader) {
    UseFiles({{"main.lua", "started = true local net = require('network.socket') port = net.port"},
              {"network/socket", "return {port = 5000}"},
              {"bad/syntax", "return {"}});
    ASSERT_TRUE(state.DoFile("main.lua").Ok());
    EXPECT_TRUE(Eval<bool>("started"));
    EXPECT_EQ(Eval<int>("port"), 5000);
    // Dots in a required name become slashes before the loader sees it, so 'network.socket' is
    // asked for as 'network/socket'. DoFile passes its name on unchanged.
    EXPECT_EQ(mAsked, (std::vector<std::string>{"main.lua", "network/socket"}));
    // A module is read once; require keeps it.
    Run("assert(require('network.socket').port == 5000)");
    EXPECT_EQ(mAsked.size(), 2u);

    std::string missing = ErrorOf("require('no.such')");
    EXPECT_NE(missing.find("module 'no.such' not found"), std::string::npos) << missing;
    EXPECT_NE(missing.find("no host file 'no/such'"), std::string::npos) << missing;
    std::string broken = ErrorOf("require('bad.syntax')");
    EXPECT_NE(broken.find("error loading module 'bad.syntax'"), std::string::npos) << broken;
    EXPECT_NE(broken.find("bad/syntax:1:"), std::string::npos) << broken;
    // A C++ exception from the loader has to come out as a Lua error that keeps its text.
    EXPECT_NE(ErrorOf("require('broken.throws')").find("bundle is closed"), std::string::npos);

    Run("dofile('network/socket')");
    EXPECT_EQ(ErrorOf("dofile('absent.lua')"), "cannot open absent.lua");
    auto absent = state.DoFile("absent.lua");
    ASSERT_FALSE(absent.Ok());
    EXPECT_EQ(absent.ErrorText(), "cannot open absent.lua");
}

TEST_F(LuaStateTest, EndlessRecursionRaisesStackOverflowAndTheStateStaysUsable) {
    ScriptFunction reenter;
    // The script function calls Reenter, which calls it again through the reference, so the
    // recursion alternates between Lua and C++. The capture is by reference because the function
    // is only filled in once the script has defined it. ThrowIfFailed hands the inner failure to
    // the next level out.
    binder.Class<LuaStateTest>("Host").Static("Reenter", [&reenter] { reenter.Call().ThrowIfFailed(); });
    Run("function again() Host.Reenter() end");
    reenter = state.GetFunction("again");

    // Each snippet recurses by another route: plain calls, a gsub callback, wrapped and resumed
    // coroutines, an __index handler and a host function. The addition in the first keeps it from
    // being a tail call, which would reuse its frame and loop without end.
    const char* endless[] = {
        "local function f(n) return 1 + f(n + 1) end f(1)",
        "local function f() return (('x'):gsub('x', function() return f() end)) end f()",
        "local function f() coroutine.wrap(f)() end f()",
        "local function f() local ok, e = coroutine.resume(coroutine.create(f)) if not ok then error(e, 0) end end f()",
        "local t = setmetatable({}, {__index = function(t, k) return t[k] end}) return t.x",
        "again()",
    };
    for (const char* code : endless) {
        auto result = state.RunChunk(code, "test.lua");
        ASSERT_FALSE(result.Ok()) << code;
        EXPECT_NE(result.ErrorText().find("stack overflow"), std::string::npos) << code << "\n" << result.ErrorText();
        // Deep but finite recursion still works afterwards.
        Run("local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end "
            "assert(depth(10000) == 10000) assert(('abc'):gsub('b', function() return 'x' end) == 'axc')");
    }
}

TEST_F(LuaStateTest, DisposalLeavesEveryReferenceUnset) {
    Run("function main() called = true end data = {1}");
    ScriptFunction function = state.GetFunction("main");
    lua_getglobal(state.Raw(), "data");
    // The reference is made while the table is still on the stack; the pop after it restores the
    // balance.
    ScriptValue value(state.Core(), state.Raw(), -1);
    lua_pop(state.Raw(), 1);
    ScriptFunction copy = function;
    ASSERT_TRUE(function.IsSet() && value.IsSet() && copy.IsSet());
    EXPECT_TRUE(copy.SameFunction(function));

    state.Dispose();
    EXPECT_FALSE(state.IsOpen());
    EXPECT_FALSE(function.IsSet());
    EXPECT_FALSE(copy.IsSet());
    EXPECT_FALSE(value.IsSet());
    // Without a state a call counts as missing, not failed, and Invoke gives success with no
    // value. RunChunk differs: it reports a failure.
    EXPECT_TRUE(function.Call().Missing());
    auto invoked = function.Invoke<int>();
    ASSERT_TRUE(invoked.Ok());
    EXPECT_FALSE(invoked->has_value());
    EXPECT_TRUE(state.CallFunction("main").Missing());
    EXPECT_FALSE(state.GetFunction("main").IsSet());
    EXPECT_FALSE(state.RunChunk("x = 1", "late").Ok());
    function.Release();
    ScriptFunction moved = std::move(copy);
    EXPECT_FALSE(moved.IsSet());
    EXPECT_THROW(binder.Class<LuaStateTest>("Late"), std::logic_error);
}

TEST_F(LuaStateTest, DisposingFromInsideACallClosesWhenTheCallReturns) {
    // The script is still running on the Lua stack when this is called, so closing at once would
    // free that stack under it. The close waits for the outer call, whose result has to be
    // converted first.
    binder.Class<LuaStateTest>("Host").Static("Dispose", [this] { state.Dispose(); });
    Run("function main() Host.Dispose() after = 'still running' return after end");
    ScriptFunction later = state.GetFunction("main");
    auto result = state.InvokeFunction<std::string>("main");
    ASSERT_TRUE(result.Ok()) << result.ErrorText();
    EXPECT_EQ(result->value_or(""), "still running");
    EXPECT_FALSE(state.IsOpen());
    EXPECT_FALSE(later.IsSet());
}

} // namespace
} // namespace skiff::testing
