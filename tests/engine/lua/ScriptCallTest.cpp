// Calls from the host into scripts by dotted global path: the resolution rules, missing functions, results
// and their conversion, script errors, and byte buffers handed over as binary-safe strings.
#include "LuaFixture.h"

#include "engine/io/Log.h"

#include <gtest/gtest.h>

#include <span>

namespace skiff::testing {
namespace {

using engine::LogCapture;

// Defines one set of script globals for all tests here. The handlers add their name to the global
// list `calls`, which shows what ran and in which order.
class ScriptCallTest : public LuaFixture {
protected:
    void SetUp() override {
        // Any key read from `hidden` by normal indexing yields a function through __index, so a
        // lookup that honoured metamethods would wrongly find one there. The functions in langmgr
        // cover a text or nil result, a result of the wrong type, and an error.
        Run(R"(
            calls = {}
            function main() calls[#calls + 1] = 'main' end
            network = {}
            function network.onmessage(bytes) calls[#calls + 1] = 'onmessage' received = bytes end
            a = {b = {c = function() calls[#calls + 1] = 'a.b.c' end}}
            hidden = setmetatable({}, {__index = function() return function() calls[#calls + 1] = 'meta' end end})
            number = 5
            notfunction = {field = 12}
            langmgr = {gettxt = function(module, index) if index < 0 then return nil end return module .. '#' .. index end,
                       bad = function() return {} end,
                       fails = function() error('script broke') end}
            function echo(value) return value end
        )");
    }

    std::string Calls() { return Eval<std::string>("table.concat(calls, ',')"); }
};

TEST_F(ScriptCallTest, DottedPathsResolveToGlobalsAndTableFields) {
    struct Case {
        const char* path;
        bool found;
        const char* logged; // fragment of the warning when not found
    };
    // A path can fail in two ways with different warnings: a step leads nowhere, or the last step
    // finds something that is not a function. 'notfunction.field' reaches the number 12, so its
    // warning names that type. Empty steps, as in 'a..c' or an empty path, count as not found.
    const Case cases[] = {
        {"main", true, nullptr},
        {"network.onmessage", true, nullptr},
        {"a.b.c", true, nullptr},
        {"missing", false, "Lua function 'missing' not found"},
        {"network.onconnected", false, "Lua function 'network.onconnected' not found"},
        {"nosuch.table.fn", false, "not found"},
        {"number.field", false, "not found"},    // a step that is not a table
        {"hidden.anything", false, "not found"}, // the last step reads without metamethods
        {"notfunction.field", false, "Lua value 'notfunction.field' is not a function (it is a number)"},
        {"notfunction", false, "is not a function (it is a table)"},
        {"a..c", false, "not found"},
        {"", false, "not found"},
    };
    for (const Case& c : cases) {
        // A new capture for each path keeps one case's warnings out of the next, which matters for
        // the found paths, as they must log nothing.
        LogCapture log;
        auto function = state.GetFunction(c.path);
        EXPECT_EQ(function.IsSet(), c.found) << c.path;
        auto status = state.CallFunction(c.path);
        EXPECT_EQ(status.Called(), c.found) << c.path;
        EXPECT_EQ(status.Missing(), !c.found) << c.path;
        // A prepared path resolves by the same rules.
        auto prepared = state.CallFunction(engine::lua::ScriptPath(c.path));
        EXPECT_EQ(prepared.Called(), c.found) << c.path;
        EXPECT_EQ(prepared.Missing(), !c.found) << c.path;
        if (c.logged != nullptr)
            EXPECT_TRUE(log.Contains(c.logged)) << c.path;
        else
            EXPECT_TRUE(log.Lines().empty()) << c.path;
    }
    // Each found path appears twice, once called by text and once by ScriptPath; GetFunction adds
    // no entry.
    EXPECT_EQ(Calls(), "main,main,onmessage,onmessage,a.b.c,a.b.c"); // looking up calls nothing
}

TEST_F(ScriptCallTest, ResultsConvertAndMissingOrNilGiveNone) {
    auto text = state.InvokeFunction<std::string>("langmgr.gettxt", std::string("shop"), 3);
    ASSERT_TRUE(text.Ok());
    EXPECT_EQ(text->value_or(""), "shop#3");
    // The negative index makes gettxt return nil, which is a success without a value. A missing
    // function gives the same answer, so only the log tells them apart.
    auto nilResult = state.InvokeFunction<std::string>("langmgr.gettxt", "shop", -1);
    ASSERT_TRUE(nilResult.Ok());
    EXPECT_FALSE(nilResult->has_value());
    LogCapture log;
    auto missing = state.InvokeFunction<std::string>("langmgr.absent", "shop", 1);
    ASSERT_TRUE(missing.Ok());
    EXPECT_FALSE(missing->has_value());
    // A value that exists but has the wrong type is a failure, not an empty result.
    auto wrongType = state.InvokeFunction<std::string>("langmgr.bad");
    ASSERT_FALSE(wrongType.Ok());
    EXPECT_NE(wrongType.ErrorText().find("cannot be converted (got table)"), std::string::npos);
}

TEST_F(ScriptCallTest, ScriptErrorsReachTheCallerWithTheirText) {
    auto status = state.CallFunction("langmgr.fails");
    ASSERT_TRUE(status.Failed());
    EXPECT_NE(status.ErrorText().find("test.lua:"), std::string::npos);
    EXPECT_NE(status.ErrorText().find("script broke"), std::string::npos);
    EXPECT_NE(status.ErrorText().find("stack traceback:"), std::string::npos);
    EXPECT_THROW(status.ThrowIfFailed(), engine::lua::ScriptError);
    // A typed call reports the error in its result in the same way, and does not throw by itself.
    auto invoked = state.InvokeFunction<int>("langmgr.fails");
    ASSERT_FALSE(invoked.Ok());
    EXPECT_NE(invoked.ErrorText().find("script broke"), std::string::npos);
    // The stack is left as it was.
    EXPECT_EQ(lua_gettop(state.Raw()), 0);
}

TEST_F(ScriptCallTest, ByteBuffersArriveAsStringsOfExactlyTheirLength) {
    std::vector<uint8_t> empty;
    ASSERT_TRUE(state.CallFunction("network.onmessage", empty).Called());
    // An empty buffer must arrive as an empty string and not as nil.
    EXPECT_TRUE(Eval<bool>("received == ''"));

    // Only the first `length` bytes of a longer array go over.
    std::vector<uint8_t> array = {'a', 0, 'b', 0, 'c', 'x', 'x'};
    // The span covers a, 0, b, 0, c and leaves out both x bytes. The doubled backslash below lets
    // Lua read the \0 escape itself, so the zero bytes are compared as well.
    ASSERT_TRUE(state.CallFunction("network.onmessage", std::span<const uint8_t>(array.data(), 5)).Called());
    EXPECT_EQ(Eval<int>("#received"), 5);
    EXPECT_TRUE(Eval<bool>("received == 'a\\0b\\0c'"));

    std::vector<uint8_t> large(1 << 20);
    // The product alone repeats every 256 bytes; mixing in i >> 8 makes neighbouring blocks
    // differ. Index 1 gives 131 and index 257 gives 131 ^ 1 = 130, so a block copied to the wrong
    // place would show.
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>((i * 131) ^ (i >> 8));
    // Zero bytes at both ends catch a conversion that stops at the first zero or drops the last
    // one.
    large[0] = 0;
    large[large.size() - 1] = 0;
    auto back = state.InvokeFunction<std::vector<uint8_t>>("echo", large);
    ASSERT_TRUE(back.Ok()) << back.ErrorText();
    ASSERT_TRUE(back->has_value());
    // The first star opens the result and the second the optional inside it.
    EXPECT_EQ(**back, large);
    auto backEmpty = state.InvokeFunction<std::vector<uint8_t>>("echo", empty);
    // An empty string still converts to a value, so the optional holds an empty vector.
    ASSERT_TRUE(backEmpty.Ok() && backEmpty->has_value());
    EXPECT_TRUE((*backEmpty)->empty());
}

TEST_F(ScriptCallTest, APreparedPathFollowsWhatTheScriptsChangeAndServesEveryState) {
    // Built without a state, so it can be used with several of them and must not hold on to
    // anything found in one.
    engine::lua::ScriptPath onMessage("network.onmessage");
    ASSERT_TRUE(state.CallFunction(onMessage).Called());
    // A handler replaced, a table replaced, the table removed: each call reads the path anew.
    Run("function network.onmessage() calls[#calls + 1] = 'second' end");
    ASSERT_TRUE(state.CallFunction(onMessage).Called());
    // This replaces the whole table, so a path that remembered the old `network` table would still
    // run the second handler.
    Run("network = {onmessage = function() calls[#calls + 1] = 'third' end}");
    ASSERT_TRUE(state.CallFunction(onMessage).Called());
    Run("network = nil");
    {
        LogCapture log;
        EXPECT_TRUE(state.CallFunction(onMessage).Missing());
        EXPECT_TRUE(log.Contains("Lua function 'network.onmessage' not found"));
    }
    EXPECT_EQ(Calls(), "onmessage,second,third");

    // The same path in another state, then in a state made after the first one closed.
    for (int round = 0; round < 2; ++round) {
        // Created and closed within each round, so the second round uses the path after a state it
        // had served is gone.
        engine::lua::LuaState other;
        ASSERT_TRUE(other.RunChunk("network = {onmessage = function(tag) seen = tag end}", "other.lua").Ok());
        ASSERT_TRUE(other.CallFunction(onMessage, std::string("round")).Called());
        lua_State* L = other.Raw();
        lua_getglobal(L, "seen");
        // The text belongs to Lua and is only sure to stay valid while the value is on the stack,
        // so it is compared before the pop.
        EXPECT_STREQ(lua_tostring(L, -1), "round");
        lua_pop(L, 1);
    }
    state.Dispose();
    // A closed state answers as if the function were missing, also for a path that worked in it
    // before.
    EXPECT_TRUE(state.CallFunction(onMessage).Missing());
}

TEST_F(ScriptCallTest, ArgumentsReachTheScriptInOrder) {
    Run("function gamemgr_progress(fraction, size) got = string.format('%.2f/%d', fraction, size) end");
    ASSERT_TRUE(state.CallFunction("gamemgr_progress", 0.25f, 12).Called());
    EXPECT_EQ(Eval<std::string>("got"), "0.25/12");
    Run("function two(a, b) got = a .. '|' .. b end");
    // The literal goes over as a C string and ends at its first zero byte, so the script gets 'ok'
    // without 'data'. Binary data needs a type that carries its length.
    ASSERT_TRUE(state.CallFunction("two", std::string("login"), "ok\0data").Called());
    EXPECT_EQ(Eval<std::string>("got"), "login|ok");
}

} // namespace
} // namespace skiff::testing
