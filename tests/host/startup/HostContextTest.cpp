// A host run's context: every piece of the host's class-wide state the run changed is back at its launch
// state once the context is gone, so the next run in the same process starts from nothing.
#include "host/startup/HostContext.h"

#include "engine/device/JsonLineAnalytics.h"
#include "engine/mvc/Facade.h"
#include "host/boot/MainGameMgr.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/sdk/AesTool.h"
#include "host/sdk/AnalyticsGameSdk.h"
#include "host/sdk/Androidkoltasdk.h"
#include "support/Harness.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace skiff::host {
namespace {

TEST(HostContext, EveryPieceARunChangedIsBackAtItsLaunchStateWhenItGoes) {
    test::ScratchFolder folder;
    engine::Bytes launchSalt;
    {
        HostContext context;
        testing::Harness harness;
        GameConst::OS = "linux";
        GameConst::AppVersion = "9.9.9";
        GameConst::LogState = false;
        GameConfig::Add("KOLTALANG", "en");
        MainGameMgr::Links().collectGarbage = [] {};
        Androidkoltasdk::STREAM_PATH = "/package/";
        AnalyticsGameSdk::UseSdk(std::make_shared<engine::JsonLineAnalytics>((folder / "analytics.jsonl").string()));
        AnalyticsGameSdk::SetAccount("player-1");
        ASSERT_NE(AnalyticsGameSdk::account, nullptr);
        launchSalt = AesTool::Salt();
        AesTool::SetSalt(engine::Bytes{1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_NE(AesTool::Salt(), launchSalt);
        // A worker that never started leaves its job in the class-wide queue.
        auto& worker = harness.GetWorld().CreateObject("Main").AddComponent<ThreadGameMgr>();
        worker.AddEvent(ThreadEvent{"ExtractStream", {}}, {});
        ASSERT_EQ(ThreadGameMgr::QueuedJobs(), 1u);
        ASSERT_NE(engine::Facade::SlotOccupant(), nullptr) << "the manager made the facade";
    }
    EXPECT_EQ(GameConst::OS, "android");
    EXPECT_EQ(GameConst::AppVersion, "");
    EXPECT_TRUE(GameConst::LogState);
    EXPECT_EQ(GameConfig::TryGet("KOLTALANG"), "");
    EXPECT_FALSE(MainGameMgr::Links().collectGarbage);
    EXPECT_EQ(Androidkoltasdk::STREAM_PATH, "");
    EXPECT_EQ(AnalyticsGameSdk::account, nullptr);
    EXPECT_EQ(AesTool::Salt(), launchSalt);
    EXPECT_EQ(ThreadGameMgr::QueuedJobs(), 0u) << "a job of one run never runs in the next";
    EXPECT_EQ(engine::Facade::SlotOccupant(), nullptr);
}

} // namespace
} // namespace skiff::host
