// The timer list on the engine's repeating invoke: its schedule on the game clock, its marks and ticks.
#include "host/services/TimerGameMgr.h"
#include "support/Harness.h"
#include "support/RunContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

// Drives a TimerGameMgr in two ways. The first case lets the harness clock fire it, while the
// others stop the schedule after one frame and call Run by hand, so that each pass happens at a
// known point. Entries made by Entry append their names to calls, which shows what ran and in
// which order, while tick and Objects() show what was counted and what stayed listed. Removal and
// stop marks take effect in Run, not when they are set.
class TimerGameMgrTest : public ::testing::Test {
protected:
    TimerGameMgrTest() { timers = &harness.GetWorld().CreateObject("Main").AddComponent<TimerGameMgr>(); }

    // An entry that records its name in `calls` when it runs.
    std::shared_ptr<TimerInfo> Entry(const std::string& name) {
        return std::make_shared<TimerInfo>([this, name] { calls.push_back(name); });
    }

    // The facade its manager made ends with the case.
    skiff::test::RunContext context;
    // Declared after context, so the harness and its world are destroyed first.
    testing::Harness harness{0.1f};
    TimerGameMgr* timers = nullptr;
    std::vector<std::string> calls;
};

TEST_F(TimerGameMgrTest, RunsAtStartThenOncePerSecondOfGameTime) {
    auto entry = Entry("a");
    timers->AddTimerEvent(entry);
    harness.RunFrames(1); // the component starts: the first run happens at once
    EXPECT_EQ(timers->Interval(), 1.0f);
    EXPECT_EQ(entry->tick, 1);
    harness.RunFor(0.85);
    EXPECT_EQ(entry->tick, 1) << "no second run before a second has passed";
    // The first run starts the count, so 0.85 + 2.0 = 2.85 seconds pass the marks at 1 and 2 but
    // not the one at 3, and tick goes from 1 to 3.
    harness.RunFor(2.0);
    EXPECT_EQ(entry->tick, 3);
    timers->StopTimer();
    harness.RunFor(3.0);
    EXPECT_EQ(entry->tick, 3) << "StopTimer cancels the schedule";
}

TEST_F(TimerGameMgrTest, MarksAndTicksFollowTheirRules) {
    harness.RunFrames(1);
    timers->StopTimer(); // runs are driven by hand below
    auto running = Entry("running"), removedBeforeRun = Entry("removed"), stopped = Entry("stopped"),
         resumed = Entry("resumed");
    for (auto& entry : {running, removedBeforeRun, stopped, resumed}) timers->AddTimerEvent(entry);
    timers->AddTimerEvent(running);
    EXPECT_EQ(timers->Objects().size(), 4u) << "the same entry is listed once";

    timers->RemoveTimerEvent(removedBeforeRun);
    timers->StopTimerEvent(stopped);
    // Marked and cleared again before any run, so this entry runs as if it had never been marked.
    timers->RemoveTimerEvent(resumed);
    timers->ResumeTimerEvent(resumed);
    timers->ResumeTimerEvent(stopped); // clears only the removal mark: the entry stays stopped
    timers->RemoveTimerEvent(std::make_shared<TimerInfo>(nullptr)); // not listed: ignored
    timers->Run();

    EXPECT_EQ(calls, (std::vector<std::string>{"running", "resumed"}));
    EXPECT_EQ(running->tick, 1);
    EXPECT_EQ(removedBeforeRun->tick, 0) << "added and removed between runs: never called";
    EXPECT_EQ(stopped->tick, 0);
    EXPECT_EQ(timers->Objects().size(), 3u) << "the marked entry is dropped at the end of the run";
}

TEST_F(TimerGameMgrTest, AnEntryRemovingItselfIsCountedAndEntriesAddedInARunRunInIt) {
    harness.RunFrames(1);
    timers->StopTimer();
    std::shared_ptr<TimerInfo> self;
    auto added = Entry("added");
    // Captures by reference because self is still null while the lambda is being built; a copy
    // would keep that null.
    self = std::make_shared<TimerInfo>([&] {
        calls.push_back("self");
        timers->RemoveTimerEvent(self);
        timers->AddTimerEvent(added);
    });
    timers->AddTimerEvent(self);
    // The pass calls self, which marks itself and appends added. The same pass then reaches added,
    // and drops self only at its end.
    timers->Run();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
    EXPECT_EQ(self->tick, 1);
    ASSERT_EQ(timers->Objects().size(), 1u);
    EXPECT_EQ(timers->Objects()[0], added);
}

TEST_F(TimerGameMgrTest, AFailingCallbackEndsThatRunOnly) {
    harness.RunFrames(1);
    timers->StopTimer();
    auto failing = std::make_shared<TimerInfo>([] { throw std::runtime_error("callback failed"); });
    auto later = Entry("later"), marked = Entry("marked");
    timers->AddTimerEvent(failing);
    timers->AddTimerEvent(later);
    timers->AddTimerEvent(marked);
    timers->RemoveTimerEvent(marked);
    // The exception leaves Run at the first entry, so later is not reached and neither is the step
    // that drops marked.
    EXPECT_THROW(timers->Run(), std::runtime_error);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(timers->Objects().size(), 3u) << "marked entries wait for a run that completes";
    // A stopped entry is skipped but stays listed, so this pass reaches later, drops marked and
    // leaves two entries.
    failing->stop = true;
    timers->Run();
    EXPECT_EQ(calls, (std::vector<std::string>{"later"}));
    EXPECT_EQ(timers->Objects().size(), 2u);
}

} // namespace
} // namespace skiff::host
