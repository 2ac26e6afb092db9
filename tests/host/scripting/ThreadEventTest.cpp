// Worker jobs queued by scripts: ThreadGameMgr.AddEvent from Lua, with its receiver called on the main
// thread only, after the worker has reported, in the order of the worker's events.
#include "ScriptHost.h"

#include "support/ZipBuilder.h"

#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skiff::host::testing {
namespace {

std::thread::id gMainThread;

// onMainThread() -> whether the calling thread is the test's main thread.
int OnMainThread(lua_State* L) {
    lua_pushboolean(L, std::this_thread::get_id() == gMainThread);
    return 1;
}

class ThreadEventTest : public ScriptHostTest {
protected:
    void SetUp() override {
        gMainThread = std::this_thread::get_id();
        Launch();
        StartWithScript("function main() end\n"
                        "events, offMain = {}, 0\n"
                        "function receive(data)\n"
                        "    if not onMainThread() then offMain = offMain + 1 end\n"
                        "    events[#events + 1] = data.evName .. '=' .. tostring(data.evParam)\n"
                        "end\n"
                        "function queue(job) AppFacade.Instance.MainObject:GetComponent('ThreadGameMgr'):AddEvent(job, "
                        "receive) end\n");
        lua_register(State().Raw(), "onMainThread", OnMainThread);
    }

    // Runs frames until the receiver has seen `name` or a generous real-time limit passes.
    bool RunUntilEvent(const std::string& name) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            RunFrames(1);
            if (Eval("(function() for _, e in ipairs(events) do if e:find('" + name +
                     "', 1, true) == 1 then return true end end return false end)()") == "true")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

TEST_F(ThreadEventTest, AnArchiveJobFromAScriptIsUnpackedAndItsEventsReachTheScriptOnTheMainThread) {
    auto archive = skiff::test::BuildZip({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}});
    lua_State* L = State().Raw();
    lua_pushlstring(L, reinterpret_cast<const char*>(archive.data()), archive.size());
    lua_setglobal(L, "archive");
    Run("queue({Key = 'ExtractFile', evParams = {archive, '" + (mRoot / "out").string() + "/'}})");
    EXPECT_EQ(Eval("#events"), "0") << "nothing is called while the script queues the job";

    ASSERT_TRUE(RunUntilEvent("ExtractFinish")) << Eval("table.concat(events, ' ')");
    EXPECT_EQ(mRoot.Read("out/a.txt"), "alpha");
    EXPECT_EQ(mRoot.Read("out/sub/b.txt"), "beta");
    EXPECT_EQ(Eval("offMain"), "0") << "a receiver ran on the worker thread";
    EXPECT_EQ(Eval("events[#events]"), "ExtractFinish=nil") << "the end comes last";
    // One progress event per entry, rising, each a fraction of the archive.
    EXPECT_EQ(Eval("#events"), "3");
    EXPECT_EQ(Eval("(function() local last = 0 for i = 1, #events - 1 do"
                   " local p = tonumber(events[i]:match('^ExtractUpdate=(.+)$'))"
                   " if not p or p <= last or p > 1 then return events[i] end last = p end return 'rising' end)()"),
              "rising");
}

TEST_F(ThreadEventTest, AJobTheWorkerRefusesReportsItsFailureToTheScript) {
    Run("queue({Key = 'ExtractFile', evParams = {false, 'x'}})");
    ASSERT_TRUE(RunUntilEvent(std::string(ThreadGameMgr::EXTRACT_FAILED)));
    EXPECT_EQ(Eval("offMain"), "0");
    EXPECT_TRUE(log.Contains("bad argument #1 to 'ExtractFile' (bytes expected)"));
}

} // namespace
} // namespace skiff::host::testing
