// Launching a host with a recording script for the bridge tests.
#include "SdkHost.h"

#include "support/TestFiles.h"

#include "engine/assets/AssetPool.h"
#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/sdk/AnalyticsGameSdk.h"
#include "support/HostLaunch.h"

#include <chrono>
#include <thread>

namespace skiff::host::testing {

namespace {

// Builds a running host for a bridge test and reads back what its scripts saw. Launch puts the
// recording script in place before it sends the startup notification, and Run, ErrorOf and
// Messages all need the script state that this leaves behind. Messages passed to scripts collect
// in the Lua table sdkMessages, which Messages copies out through the raw state.
constexpr const char* RECORDER = R"LUA(
function main() end
sdkMessages = {}
sdkmgr = {message = function(name, data)
    sdkMessages[#sdkMessages + 1] = tostring(name) .. '\t' .. tostring(data)
end}
)LUA";

} // namespace

// Ends the host while its folder, run context and log capture still exist, as those members are
// destroyed after this body.
SdkHostTest::~SdkHostTest() { mApplication.reset(); }

void SdkHostTest::Launch(const std::function<void(engine::App&)>& beforeLaunch) {
    LaunchOptions options = test::FixedStepLaunch(mRoot.Path());
    mApplication = std::make_unique<HostApplication>(options);
    if (beforeLaunch) beforeLaunch(mApplication->GetApp());
    ASSERT_TRUE(mApplication->Launch());
    mApplication->RunFrames(1);
    skiff::testing::WriteFile(mRoot / "scripts" / "main.lua", RECORDER);
    LuaGameMgr* lua = AppFacade::Instance().GetManager<LuaGameMgr>();
    ASSERT_NE(lua, nullptr);
    // Must come before STARTUP, which has to find the recording script in these folders.
    lua->UseScriptFolders({(mRoot / "scripts").string()});
    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
    ASSERT_NE(lua->State(), nullptr);
}

bool SdkHostTest::RunUntilReal(const std::function<bool()>& predicate) {
    // Real time is measured here because the host's own clock advances by a fixed step per frame.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        mApplication->RunFrames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SdkHostTest::Run(std::string_view code) {
    auto result = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->RunChunk(code, "test.lua");
    ASSERT_TRUE(result.Ok()) << result.ErrorText();
}

std::string SdkHostTest::ErrorOf(std::string_view code) {
    auto result = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->RunChunk(code, "test.lua");
    if (result.Ok()) return "(no error)";
    // Without a traceback, find gives npos and substr keeps the whole text. A text such as
    // "test.lua:3: boom" is then cut down to "boom".
    std::string text = result.ErrorText().substr(0, result.ErrorText().find("\nstack traceback:"));
    if (text.starts_with("test.lua:")) text = text.substr(text.find(": ") + 2);
    return text;
}

std::vector<std::string> SdkHostTest::Messages() {
    lua_State* L = AppFacade::Instance().GetManager<LuaGameMgr>()->State()->Raw();
    std::vector<std::string> messages;
    lua_getglobal(L, "sdkMessages");
    // The recorder appends at the length plus one, so indices 1 to count have no gaps.
    const int count = static_cast<int>(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied before the pop, since Lua vouches for the pointer only while the value is on the
        // stack. The explicit length keeps embedded zero bytes.
        messages.emplace_back(text, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return messages;
}

} // namespace skiff::host::testing
