// The call family of Util in a whole host: the resolution of dotted names, the argument forms in use
// (byte buffers among them), results, missing functions, and script errors reaching the host caller.
#include "ScriptHost.h"

#include "host/boot/MainGameMgr.h"
#include "host/scripting/LuaByteBuffer.h"
#include "host/services/Util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::host::testing {
namespace {

// Scripts that record how they are called. Each record(name) function appends its arguments and
// their count to received; the count comes from select('#', ...), which also counts nil arguments.
// last() turns the newest entry into text, so a call of a.b.c with 7 reads "a.b.c 1 number:7".
constexpr const char* RECORDER = R"LUA(
function main() end
received = {}
local function record(name) return function(...) received[#received + 1] = {name = name, n = select('#', ...), ...} end end
network = {onmessage = record('network.onmessage'), onconnected = record('network.onconnected')}
sdkmgr = {message = record('sdkmgr.message')}
gamemgr = {addfileprogress = record('gamemgr.addfileprogress')}
a = {b = {c = record('a.b.c')}}
ping = record('ping')
langmgr = {gettxt = function(module, index)
    if index < 0 then return nil end
    return module .. '#' .. index
end}
function wrongType() return {} end
function broken() error('broken on purpose') end
-- The last call's arguments as text: name, count, then each value with its type.
function last()
    local call = received[#received]
    local parts = {call.name, tostring(call.n)}
    for i = 1, call.n do parts[#parts + 1] = type(call[i]) .. ':' .. tostring(call[i]) end
    return table.concat(parts, ' ')
end
)LUA";

class ScriptCallsTest : public ScriptHostTest {
protected:
    // The recorder is started as main.lua, so every test gets a fresh host with an empty received
    // table.
    void SetUp() override {
        Launch();
        StartWithScript(RECORDER);
    }
    // last takes no parameters, so Lua drops the 0. It is not a recorded function itself, and
    // asking for the last call does not disturb the record.
    std::string Last() { return Util::InvokeLuaFunction<std::string>("last", 0).value_or("(none)"); }
};

// A plain TEST without the fixture: no host is launched, so the calls find no manager. They must
// return quietly, without a result and without throwing.
TEST(ScriptCallsWithoutHost, DoNothingWithoutALuaManager) {
    Util::CallLuaFunction("network.onconnected");
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("langmgr.gettxt", "ui", 1), std::nullopt);
    EXPECT_EQ(Util::ScriptState(), nullptr);
}

TEST_F(ScriptCallsTest, DottedNamesResolveThroughTables) {
    Util::CallLuaFunction("ping");
    EXPECT_EQ(Last(), "ping 0");
    Util::CallLuaFunction("network.onconnected");
    EXPECT_EQ(Last(), "network.onconnected 0");
    Util::CallLuaFunction("a.b.c", 7);
    EXPECT_EQ(Last(), "a.b.c 1 number:7");

    // Three ways for a name to lead nowhere: the last field is nil, the first table is missing,
    // and a table in the middle is missing. The record must still show the earlier call with 7.
    Run("network.onmessage = nil");
    Util::CallLuaFunction("network.onmessage", LuaByteBuffer(std::vector<uint8_t>{1}));
    Util::CallLuaFunction("nothere.onmessage");
    Util::CallLuaFunction("a.x.c");
    EXPECT_EQ(Last(), "a.b.c 1 number:7") << "missing functions are not called";
    EXPECT_TRUE(log.Contains("Lua function 'network.onmessage' not found"));
    EXPECT_TRUE(log.Contains("Lua function 'a.x.c' not found"));
}

// Covers C strings, std::string, int, float and double. 0.5 and 3.5 are exact in binary, so their
// text form has no rounding digits.
TEST_F(ScriptCallsTest, TheArgumentFormsInUse) {
    Util::CallLuaFunction("sdkmgr.message", "login", "ok|1");
    EXPECT_EQ(Last(), "sdkmgr.message 2 string:login string:ok|1");
    Util::CallLuaFunction("gamemgr.addfileprogress", 0.5f, 12);
    EXPECT_EQ(Last(), "gamemgr.addfileprogress 2 number:0.5 number:12");
    Util::CallLuaFunction("a.b.c", std::string("one"), 2, 3.5);
    EXPECT_EQ(Last(), "a.b.c 3 string:one number:2 number:3.5");
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("langmgr.gettxt", "ui", 3), "ui#3");
    // An empty optional has two sources, a function that returned nil and a function that does not
    // exist; the caller cannot tell them apart by the result.
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("langmgr.gettxt", "ui", -1), std::nullopt) << "nil gives none";
    EXPECT_EQ(Util::InvokeLuaFunction<std::string>("langmgr.missing", "ui", 1), std::nullopt)
        << "no function gives none";
}

// The boot code calls scripts through a function link that takes one list of mixed values. The
// list must arrive as separate arguments: five entries give a count of 5, not one table.
TEST_F(ScriptCallsTest, TheBootLinkPassesEveryArgument) {
    auto& call = MainGameMgr::Links().callLuaFunction;
    ASSERT_TRUE(call);
    call("a.b.c", {});
    EXPECT_EQ(Last(), "a.b.c 0");
    call("a.b.c", {int32_t{1}, 2.5f, std::string("three"), int32_t{4}, std::string("five")});
    EXPECT_EQ(Last(), "a.b.c 5 number:1 number:2.5 string:three number:4 string:five");
}

// Script strings may hold any byte, so the buffer has to be passed by length and not as a C
// string.
TEST_F(ScriptCallsTest, ByteBuffersPassExactlyTheirLengthAsOneString) {
    Run("network.onmessage = function(s) got, gotType = s, type(s) end");
    // The NUL and the 0xff byte would be cut off or changed by text handling.
    const std::vector<uint8_t> bytes{'a', 0, 'b', 0xff, 'c', 'd'};
    struct Case {
        int32_t length;
        std::string expected;
    };
    // The length is kept within the array: of 6 bytes, 3 passes the first three, 99 passes all 6
    // and -4 passes none. The literals are split after \xff because the hex escape would otherwise
    // take in the letters c and d.
    const Case cases[] = {
        {6, std::string("a\0b\xff"
                        "cd",
                        6)},
        {3, std::string("a\0b", 3)}, // an array longer than its length passes only the length
        {0, ""},
        {99, std::string("a\0b\xff"
                         "cd",
                         6)}, // a length past the array never reads beyond it
        {-4, ""},
    };
    for (const Case& c : cases) {
        Util::CallLuaFunction("network.onmessage", LuaByteBuffer(bytes, c.length));
        lua_State* L = State().Raw();
        lua_getglobal(L, "got");
        size_t size = 0;
        // The size must come from lua_tolstring, since the data may contain NUL bytes. The bytes
        // are compared before lua_pop, while the string is still on the stack and its pointer
        // valid.
        const char* data = lua_tolstring(L, -1, &size);
        EXPECT_EQ(std::string(data, size), c.expected) << c.length;
        lua_pop(L, 1);
        EXPECT_EQ(Eval("gotType"), "string");
    }
    // A default buffer has no array at all, and the script must still receive a string rather than
    // nil.
    Util::CallLuaFunction("network.onmessage", LuaByteBuffer{});
    EXPECT_EQ(Eval("#got"), "0") << "an empty buffer is the empty string";
}

// Failures of the script itself are thrown as ScriptError, both from calls without a result and
// from calls with one; only nil and missing functions give an empty optional.
TEST_F(ScriptCallsTest, ScriptErrorsAndWrongResultsReachTheHostCaller) {
    try {
        Util::CallLuaFunction("broken");
        ADD_FAILURE() << "the call family catches nothing";
    } catch (const engine::lua::ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("broken on purpose"), std::string::npos) << error.what();
    }
    EXPECT_THROW((void)Util::InvokeLuaFunction<std::string>("broken", 1), engine::lua::ScriptError);
    // The script runs without an error here; what fails is converting its table to int, and that
    // is reported as a ScriptError too.
    try {
        (void)Util::InvokeLuaFunction<int>("wrongType", 1);
        ADD_FAILURE() << "a table is no integer";
    } catch (const engine::lua::ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot be converted"), std::string::npos) << error.what();
    }
    // The state is fine afterwards.
    Util::CallLuaFunction("ping");
    // An error must leave nothing behind in the state that would disturb the next call.
    EXPECT_EQ(Last(), "ping 0");
}

} // namespace
} // namespace skiff::host::testing
