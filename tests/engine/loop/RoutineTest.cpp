// Step sequences: every awaitable, nesting, stopping by name and with the component, failures.
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace skiff::engine {
namespace {

// Runs coroutines on a harness that advances in fixed frames of 0.1 s and compares the recorded
// steps with exact expectations. StartRoutine executes the body up to its first wait at once;
// later steps happen only while the harness runs frames. The routines report through references
// and pointers to objects owned by the test, and these must live as long as the routine does.
class Host : public Component {
    SKIFF_COMPONENT(Host)
};

// Records in which frame and at which game time each step ran.
struct Trace {
    std::vector<std::string> steps;
    void Note(App& app, const std::string& what) {
        // A step "next" that runs in frame 1 is stored as "next@1", so one comparison of the list
        // checks order and timing together.
        steps.push_back(what + "@" + std::to_string(app.GetClock().FrameCount()));
    }
};

class RoutineTest : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, so the harness must stay first: the
    // references below are taken from it.
    testing::Harness harness{0.1f};
    App& app = harness.GetApp();
    World& world = harness.GetWorld();
    Host& host = world.CreateObject("Host").AddComponent<Host>();
    Trace trace;
};

Routine Steps(App& app, Trace& trace) {
    trace.Note(app, "begin");
    co_await NextFrame{};
    trace.Note(app, "next");
    co_await Seconds{0.25f};
    trace.Note(app, "game");
    // Half speed is set before the real-time wait to show that the wait ignores it: 0.2 s still
    // takes two frames, from 4 to 6.
    app.GetClock().SetTimeScale(0.5f);
    co_await RealSeconds{0.2f};
    trace.Note(app, "real");
    co_await Seconds{0.1f}; // at half speed: two frames
    trace.Note(app, "scaled");
    app.GetClock().SetTimeScale(1);
    bool ready = false;
    int checks = 0;
    // The lambda may capture these locals by reference because they live in the coroutine's frame,
    // which survives the wait. ready stays false, so the third check is what ends it.
    co_await Until{[&] { return ++checks == 3 || ready; }};
    trace.Note(app, "until");
}

TEST_F(RoutineTest, EachAwaitableResumesInTheRightFrame) {
    host.StartRoutine(Steps(app, trace));
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"begin@0"})) << "a routine runs at once to its first wait";
    // Twenty frames are more than the eleven needed, so the routine has finished by the time the
    // running count is read.
    harness.RunFrames(20);
    // Frames are 0.1 s: next frame at 1; 0.25 s of game time from t=0.1 is due at t>=0.35 (frame 4);
    // 0.2 s of real time at frame 6; 0.1 s at half speed takes two frames (8); the predicate holds on its
    // third check (frames 9, 10, 11).
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"begin@0", "next@1", "game@4", "real@6", "scaled@8", "until@11"}));
    EXPECT_EQ(app.Routines().RunningCount(), 0u);
}

class Ordered : public Component {
    SKIFF_COMPONENT(Ordered)
public:
    // Update and LateUpdate use this pointer without a check, so it has to be set before the first
    // frame runs.
    std::vector<std::string>* order = nullptr;

protected:
    void Update() override { order->push_back("update"); }
    void LateUpdate() override { order->push_back("late"); }
};

Routine EndOfFrameSteps(std::vector<std::string>& order) {
    co_await EndOfFrame{};
    order.push_back("end of frame");
    // This wait begins inside the end-of-frame stage itself. If that stage kept going until no
    // waiter was left, both steps would land in the first frame.
    co_await EndOfFrame{};
    order.push_back("end of next frame");
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateAndAWaitStartedThereIsDueNextFrame) {
    std::vector<std::string> order;
    world.CreateObject("O").AddComponent<Ordered>().order = &order;
    host.StartRoutine(EndOfFrameSteps(order));
    harness.RunFrames(2);
    EXPECT_EQ(order,
              (std::vector<std::string>{"update", "late", "end of frame", "update", "late", "end of next frame"}));
}

Routine Inner(App& app, Trace& trace, int depth) {
    trace.Note(app, "inner" + std::to_string(depth));
    co_await NextFrame{};
    // With depth 1, the inner routine starts in frame 1 and finishes in frame 2. Its caller and
    // the outer routine continue in that same frame, so returning from a nested routine costs no
    // extra frame.
    if (depth > 0) co_await Inner(app, trace, depth - 1);
    trace.Note(app, "inner-done" + std::to_string(depth));
}

Routine Outer(App& app, Trace& trace) {
    co_await Inner(app, trace, 1);
    trace.Note(app, "outer-done");
}

TEST_F(RoutineTest, NestedRoutinesAreWaitedFor) {
    host.StartRoutine(Outer(app, trace));
    harness.RunFrames(3);
    EXPECT_EQ(trace.steps,
              (std::vector<std::string>{"inner1@0", "inner0@1", "inner-done0@2", "inner-done1@2", "outer-done@2"}));
}

// Counts live coroutine frames. Placed as a local in a routine that never returns, it is destroyed
// only when the frame is, so the counter shows whether stopping really released it.
struct Guard {
    int* alive;
    explicit Guard(int* counter) : alive(counter) { ++*alive; }
    ~Guard() { --*alive; }
};

Routine Forever(int* alive, int* ticks) {
    Guard guard(alive);
    for (;;) {
        // The first tick happens during StartRoutine, so after N frames the count is N + 1.
        ++*ticks;
        co_await NextFrame{};
    }
}

Routine NestedForever(int* alive, int* ticks) {
    Guard guard(alive);
    // The outer frame holds a guard as well, so one routine of this kind adds two to the counter,
    // and both must go when it ends.
    co_await Forever(alive, ticks);
}

TEST_F(RoutineTest, StoppingByNameAndDestroyingTheComponentEndRoutinesAndFreeTheirFrames) {
    int alive = 0, a = 0, b = 0, c = 0;
    host.StartRoutine(Forever(&alive, &a), "a");
    host.StartRoutine(NestedForever(&alive, &b), "b");
    Host& other = world.CreateObject("Other").AddComponent<Host>();
    other.StartRoutine(Forever(&alive, &c), "a");
    // One frame for "a", two for the nested "b", and one for the "a" on the other object.
    EXPECT_EQ(alive, 4);
    harness.RunFrames(2);
    host.StopRoutine("a");
    EXPECT_EQ(alive, 3) << "only the named routine of this component stops";
    harness.RunFrames(2);
    // "a" ticked at the start and in two frames before it was stopped. "b" went on for two more,
    // which gives 1 + 4 = 5.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    world.Destroy(host.GetScreenObject());
    harness.RunFrames(1);
    // The remaining frame belongs to the routine on the other object, whose ticks reach 1 + 5 = 6.
    EXPECT_EQ(alive, 1) << "the nested frames went with their component";
    EXPECT_EQ(c, 6);
}

Routine StopsItself(Host& host, int* after) {
    co_await NextFrame{};
    // From here on the routine must not use host. It touches only the counter, which belongs to
    // the test.
    host.GetWorld().DestroyImmediate(host.GetScreenObject());
    ++*after; // the routine goes at its next wait, not in the middle of this step
    co_await NextFrame{};
    ++*after;
}

Routine Throws(Trace& trace, App& app) {
    co_await NextFrame{};
    throw std::runtime_error("boom");
    trace.Note(app, "unreachable");
}

Routine CatchesNested(Trace& trace, App& app) {
    try {
        // The exception comes out of co_await in the waiting routine, so an ordinary try block
        // catches it, in the same frame in which it was thrown.
        co_await Throws(trace, app);
    } catch (const std::runtime_error& error) {
        trace.Note(app, std::string("caught ") + error.what());
    }
}

TEST_F(RoutineTest, ARoutineThatDestroysItsOwnerOrThrowsEndsCleanly) {
    int after = 0;
    host.StartRoutine(StopsItself(host, &after));
    // The throwing routines need an object of their own, because the first routine destroys the
    // fixture's host in frame 1.
    Host& other = world.CreateObject("Other").AddComponent<Host>();
    LogCapture log;
    other.StartRoutine(Throws(trace, app), "thrower");
    other.StartRoutine(CatchesNested(trace, app));
    harness.RunFrames(3);
    // The value 1 means the step that destroyed the owner ran to its end, but the routine was not
    // resumed after its next wait.
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Contains("routine 'thrower' on 'Other' failed: boom"));
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"caught boom@1"}));
    EXPECT_EQ(app.Routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, RepeatingInvokesCallAtOnceThenEveryPeriodUntilCancelled) {
    std::vector<double> calls;
    host.InvokeRepeating([&] { calls.push_back(app.GetClock().Time()); }, 0, 1.0f);
    EXPECT_EQ(calls.size(), 1u) << "the first call happens at once";
    // Calls are due at 0, 1, 2 and 3 s. The extra 0.05 s keeps the last one from depending on
    // rounding in the summed frame times.
    harness.RunFor(3.05);
    ASSERT_EQ(calls.size(), 4u);
    // A call can come up to one frame after it is due, hence a tolerance just above 0.1 s.
    for (size_t i = 1; i < calls.size(); ++i) EXPECT_NEAR(calls[i], static_cast<double>(i), 0.11);
    std::vector<int> delayed;
    host.InvokeRepeating([&] { delayed.push_back(1); }, 0.5f, 0);
    harness.RunFor(1);
    EXPECT_EQ(delayed.size(), 1u) << "a period of zero calls once";
    host.CancelInvoke();
    harness.RunFor(2);
    // The fifth call came at about 4 s, while the delayed one was being tested. Two more seconds
    // after the cancel add none, and cancelling without a name clears every call of this
    // component.
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(app.Invokes().Count(), 0u);
}

} // namespace
} // namespace skiff::engine
