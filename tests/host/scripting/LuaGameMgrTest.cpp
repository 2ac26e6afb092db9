// The Lua manager in a whole host: start-up from the script bundles, a failing main script stopping the
// start-up command, restart invalidating the old state's functions, and the pause handlers.
#include "ScriptHost.h"

#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/Util.h"
#include "host/startup/PreloadMediator.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

using engine::lua::ScriptFunction;

// Goes through the normal start in bundle mode: the packed scripts are installed before the
// launch, then the STARTUP notification makes the manager read main.lua from the bundles and call
// main.
TEST_F(ScriptHostTest, StartupRunsTheMainScriptFromTheScriptBundles) {
    InstallPackedScripts();
    Launch();
    // Before the start-up command the state exists, its libraries and bindings in, but no script has run.
    ASSERT_NE(Lua().State(), nullptr);
    // main.lua sets arch in its first statement, so nil here shows that not even its top level has
    // run.
    EXPECT_EQ(Eval("arch"), "nil");
    EXPECT_EQ(Eval("type(Util)"), "table");
    EXPECT_FALSE(Lua().IsStarted());

    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
    EXPECT_TRUE(Lua().IsStarted());
    // The value comes from Lua64/main.lua, so the test expects a 64-bit process; the 32-bit
    // scripts would give "32".
    EXPECT_EQ(Eval("arch"), "64");
    // main adds one to a counter that starts as nil, so a second call in the same state would read
    // 2.
    EXPECT_EQ(Eval("mainCalls"), "1") << "main is called once";
    EXPECT_EQ(Eval("require('a.util')"), "a.util 64");
    EXPECT_EQ(Eval("require('b.util')"), "b.util 64");
    EXPECT_EQ(Eval("require('configtable.items')"), "configtable.items 64");
    EXPECT_TRUE(Lua().appPaused.IsSet());
    EXPECT_TRUE(Lua().appResume.IsSet());
    EXPECT_NE(Lua().Looper(), nullptr) << "the per-frame driver runs";
    EXPECT_FALSE(AppFacade::Instance().GetManager<AssetGameMgr>()->Cache().IsOpen("luaconfig.u3dres"));

    // The handlers are the global pause and resume functions of main.lua. Each logs one line
    // ending in its architecture, so the counts show both that they ran and which scripts they
    // came from.
    Lua().OnApplicationPause(true);
    Lua().OnApplicationPause(false);
    EXPECT_EQ(log.Count("paused 64"), 1u);
    EXPECT_EQ(log.Count("resumed 64"), 1u);

    // A second start without a restart changes nothing.
    Lua().Initialize();
    EXPECT_EQ(Eval("mainCalls"), "1");
}

// The error leaves through SendNotification and StartWithScript up to this test, so ADD_FAILURE is
// reached only when nothing was thrown.
TEST_F(ScriptHostTest, AScriptErrorInTheMainScriptStopsTheStartupCommand) {
    Launch();
    try {
        StartWithScript("function main() error('main is broken') end");
        ADD_FAILURE() << "the start-up command catches nothing";
    } catch (const engine::lua::ScriptError& error) {
        // The whole script is one line, hence position 1 in the message.
        EXPECT_NE(std::string(error.what()).find("main.lua:1: main is broken"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(Lua().IsStarted());
    EXPECT_EQ(Lua().Looper(), nullptr);
    EXPECT_TRUE(AppFacade::Instance().HasMediator(PreloadMediator::NAME)) << "the preload screen stays";
    // Frames still run after the failed start, and the preload view must survive them.
    RunFrames(2);
    EXPECT_NE(mApplication->GetApp().GetWorld().Find("PreloadView(Clone)"), nullptr);
}

// Neither InstallPackedScripts nor StartWithScript is called, so the loader has no bundles and no
// script folders to search.
TEST_F(ScriptHostTest, AMissingMainScriptFailsTheStartWithTheLoadersNotFound) {
    Launch();
    // Bundle mode without any bundle: "main.lua" is nowhere.
    try {
        AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
        ADD_FAILURE() << "expected the start to fail";
    } catch (const engine::lua::ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("main.lua"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(Lua().IsStarted());
}

// Restart works in two steps: the old state is disposed as soon as the routine starts, and the new
// one appears only after frames have run. The checks before and after RunFrames cover the two
// halves.
TEST_F(ScriptHostTest, RestartDisposesTheStateAndBuildsAFreshOne) {
    Launch();
    StartWithScript("function main() end\n"
                    "function pause() Util.LogWarning('old pause') end\n"
                    "function helper() return 1 end\n");
    // This handle is kept across the restart on purpose, to see what a function reference does
    // once its state is gone.
    ScriptFunction helper = Lua().GetFunction("helper");
    ASSERT_TRUE(helper.IsSet());
    engine::lua::LuaState* oldState = Lua().State();
    ASSERT_TRUE(Lua().appPaused.IsSet());

    Lua().StartRoutine(Lua().Restart(), "restart");
    EXPECT_EQ(Lua().State(), nullptr) << "the state goes at once";
    EXPECT_FALSE(helper.IsSet()) << "functions of the disposed state read as unset";
    EXPECT_FALSE(Lua().appPaused.IsSet()) << "the pause handler is released at the restart";
    Lua().OnApplicationPause(true);
    EXPECT_EQ(log.Count("old pause"), 0u) << "nothing calls into the disposed state";
    // Invoking an unset function is no error: the result is readable and simply holds no value.
    EXPECT_FALSE(helper.Invoke<int>().Value().has_value());

    RunFrames(2);
    ASSERT_NE(Lua().State(), nullptr) << "a new state one frame later";
    // The old pointer is only compared, never followed, because its state has been disposed.
    EXPECT_NE(Lua().State(), oldState);
    EXPECT_FALSE(Lua().GetFunction("helper").IsSet()) << "the new state knows nothing of the old scripts";
    EXPECT_TRUE(log.Contains("Lua function 'helper' not found"));
    EXPECT_EQ(Eval("type(struct)"), "table") << "libraries and bindings are set up again";
    EXPECT_EQ(Eval("type(LuaListener.Get)"), "function");

    // The start-up command's second run starts the new state.
    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
    EXPECT_TRUE(Lua().IsStarted());
    // StartWithScript is not called again, so helper comes back only because the manager still
    // reads the same script folder after the restart.
    EXPECT_TRUE(Lua().GetFunction("helper").IsSet());
}

// Here the script disposes the very state it is running on. The restart must wait for no host
// code, and the start that was under way must not mark the manager as started afterwards.
TEST_F(ScriptHostTest, ARestartFromTheMainScriptLeavesNothingRunningAndTheNextStartWorks) {
    constexpr const char* RESTART = "MgrUtil.GetAssetGameMgr().screenObject:GetComponent('LuaGameMgr'):Restart()\n";
    struct Case {
        const char* where;
        std::string script;
    };
    // The two cases hit the start at different points: while main.lua is still being loaded,
    // before main is even defined, and during the call of main.
    const Case cases[] = {
        {"at the top level", std::string(RESTART) + "function main() mainRan = true end\n"},
        {"inside main", std::string("function main() ") + RESTART + " mainRan = true end\n"},
    };
    Launch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        StartWithScript(c.script);
        EXPECT_EQ(Lua().State(), nullptr) << "the restart disposed the state";
        EXPECT_FALSE(Lua().IsStarted()) << "a restarted scripting is not started";
        RunFrames(3);
        ASSERT_NE(Lua().State(), nullptr);
        // Both scripts would set mainRan only after the restart line, so nil shows that nothing
        // was carried over into the new state.
        EXPECT_EQ(Eval("mainRan"), "nil") << "the fresh state has run nothing";
        StartWithScript("function main() mainRan = true end\n");
        EXPECT_TRUE(Lua().IsStarted());
        EXPECT_EQ(Eval("mainRan"), "true");
        // The next case needs a state that has not been started, since starting twice without a
        // restart changes nothing.
        Lua().StartRoutine(Lua().Restart(), "restart");
        RunFrames(3);
    }
}

// Unlike the case above, the scripting is already started and the restart comes from an ordinary
// host call into a script.
TEST_F(ScriptHostTest, ARestartRequestedByAScriptFinishesAfterTheCallReturns) {
    Launch();
    StartWithScript(
        "function main() end\n"
        "function restartNow() MgrUtil.GetAssetGameMgr().screenObject:GetComponent('LuaGameMgr'):Restart()\n"
        "  afterRestart = true end\n");
    Util::CallLuaFunction("restartNow");
    EXPECT_EQ(Lua().State(), nullptr);
    RunFrames(3);
    ASSERT_NE(Lua().State(), nullptr);
    // afterRestart could only have been set in the old state, so the new one must not know it.
    EXPECT_EQ(Eval("afterRestart"), "nil");
}

} // namespace
} // namespace skiff::host::testing
