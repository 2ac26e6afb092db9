// Launching the host around the recording main script.
#include "NetHost.h"

#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/scripting/LuaGameMgr.h"
#include "support/HostLaunch.h"
#include "support/TestFiles.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace skiff::host::testing {

namespace {

// Boots a complete host in a scratch folder, replaces its normal boot with a Lua script that
// records network events, and gives the tests helpers to advance frames and read those events. The
// constructor does the whole setup in order, ending with the STARTUP notice. The reading helpers
// are stacked: EventsAfterWaitingFor polls Events, Events calls Eval, and Eval goes through Run
// into the Lua state. Managers are reached through the AppFacade singleton, so the helpers and the
// running host act on the same objects.
constexpr std::string_view RECORDING_SCRIPT = R"(
events = {}
local function hex(bytes)
    return (bytes:gsub('.', function(c) return string.format('%02X', c:byte()) end))
end
local function record(text) events[#events + 1] = text end
network = {}
function network.onconnected() record('connected') end
function network.onconnectfailed() record('connectfailed') end
function network.ondisconnected() record('disconnected') end
function network.onexception() record('exception') end
function network.onmessage(bytes) record('msg:' .. hex(bytes)) end
function main() net = MgrUtil.GetNetGameMgr() end
)";

} // namespace

std::string Msg(std::string_view payload) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text = "msg:";
    // The unsigned type matters: as a signed char, a byte of 0x80 or more would turn negative and
    // index outside DIGITS. The high half goes first, so 0x68 gives "68", matching the '%02X' of
    // the recording script.
    for (unsigned char c : payload) {
        text.push_back(DIGITS[c >> 4]);
        text.push_back(DIGITS[c & 0x0F]);
    }
    return text;
}

NetHostTest::NetHostTest() {
    LaunchOptions options = test::FixedStepLaunch(mRoot.Path());
    mApplication = std::make_unique<HostApplication>(options);
    if (!mApplication->Launch()) throw std::runtime_error("the host does not launch");
    mApplication->RunFrames(1);
    AppFacade& facade = AppFacade::Instance();
    // No package: the boot has nothing to do and must not send a second "Startup".
    facade.RemoveManager<MainGameMgr>();
    // The script is on disk and its folder is set before STARTUP goes out, so whatever that notice
    // starts can already find main.lua.
    skiff::testing::WriteFile(mRoot / "scripts" / "main.lua", RECORDING_SCRIPT);
    facade.GetManager<LuaGameMgr>()->UseScriptFolders({(mRoot / "scripts").string()});
    facade.SendNotification(std::string(Notice::STARTUP));
}

// Ends the application before any member is destroyed, while the scratch folder and the log
// capture still exist.
NetHostTest::~NetHostTest() { mApplication.reset(); }

NetGameMgr& NetHostTest::Net() const { return *AppFacade::Instance().GetManager<NetGameMgr>(); }

void NetHostTest::RunForGameTime(double seconds) {
    engine::Clock& clock = mApplication->GetApp().GetClock();
    double end = clock.Time() + seconds;
    // The frame cap ends the loop even if the clock stands still. At 1/30 s a step it allows about
    // 3333 s of game time.
    for (int frame = 0; frame < 100000 && clock.Time() < end; ++frame) mApplication->RunFrames(1);
}

bool NetHostTest::RunUntil(const std::function<bool()>& predicate, double wallSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    // The predicate is tested before the deadline, so a condition that already holds runs no
    // frame, and one met by the last frame still counts.
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        mApplication->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string NetHostTest::Events() { return Eval("table.concat(events, ' ')"); }

std::string NetHostTest::EventsAfterWaitingFor(std::string_view expected, double wallSeconds) {
    // The result is dropped because the caller compares the returned text: after a timeout it sees
    // the events that did arrive.
    RunUntil([&] { return Events() == expected; }, wallSeconds);
    return Events();
}

void NetHostTest::Run(std::string_view code) {
    auto result = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->RunChunk(code, "test.lua");
    ASSERT_TRUE(result.Ok()) << result.ErrorText();
}

std::string NetHostTest::ErrorOf(std::string_view code) {
    auto result = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->RunChunk(code, "test.lua");
    if (result.Ok()) {
        ADD_FAILURE() << "expected an error from: " << code;
        return {};
    }
    // Without a traceback find gives npos, and substr then keeps the whole message.
    return result.ErrorText().substr(0, result.ErrorText().find("\nstack traceback:"));
}

std::string NetHostTest::Eval(std::string_view expression) {
    Run("__result = tostring(" + std::string(expression) + ")");
    lua_State* L = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->Raw();
    lua_getglobal(L, "__result");
    // The text is copied before the pop, because Lua guarantees the pointer only while the value
    // is on the stack.
    std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

} // namespace skiff::host::testing
