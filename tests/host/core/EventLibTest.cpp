// Named events: connection order, repeated and self-removing handlers, and changes from many threads.
#include "host/core/EventLib.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace skiff::host {
namespace {

TEST(EventLib, FiresHandlersInConnectionOrderWithTheValue) {
    EventLib event("score");
    std::string calls;
    // The cast needs the exact type that was fired; a payload other than int would make any_cast
    // throw.
    EventHandler a([&](const std::any& data) { calls.append("a").append(std::to_string(std::any_cast<int>(data))); });
    EventHandler b([&](const std::any& data) { calls.append("b").append(std::to_string(std::any_cast<int>(data))); });
    event.Fire(1); // no handler: nothing happens
    event.Connect(a);
    event.Connect(b);
    event.Fire(7);
    EXPECT_EQ(calls, "a7b7");
    EXPECT_EQ(event.Name(), "score");
}

// Connections form an ordered list that may hold the same handler several times, and a disconnect
// searches it from the newest end.
TEST(EventLib, DisconnectRemovesOnlyTheMostRecentConnection) {
    EventLib event("e");
    std::string calls;
    EventHandler a([&](const std::any&) { calls += "a"; });
    EventHandler b([&](const std::any&) { calls += "b"; });
    event.Connect(a);
    event.Connect(b);
    event.Connect(a);
    event.Disconnect(a);
    event.Fire({});
    // The later "a" went; removing the first one would have given "ba".
    EXPECT_EQ(calls, "ab");

    calls.clear();
    // A handler is matched by identity and not by its code, so this new object matches no
    // connection and the call changes nothing.
    event.Disconnect(EventHandler([&](const std::any&) { calls += "a"; })); // equal code, other handler
    event.Fire({});
    EXPECT_EQ(calls, "ab");

    calls.clear();
    event.DisconnectAll();
    // Clearing an event that is already empty, or disconnecting from it, must be harmless.
    event.DisconnectAll();
    event.Disconnect(a);
    event.Fire({});
    EXPECT_EQ(calls, "");
}

TEST(EventLib, HandlerConnectedTwiceAndDisconnectedOnceIsStillCalledOnce) {
    EventLib event("e");
    int calls = 0;
    EventHandler handler([&](const std::any&) { ++calls; });
    event.Connect(handler);
    event.Connect(handler);
    event.Fire({});
    EXPECT_EQ(calls, 2);
    event.Disconnect(handler);
    // Reset so that the count below belongs to the second fire alone.
    calls = 0;
    event.Fire({});
    EXPECT_EQ(calls, 1);
}

TEST(EventLib, HandlerRemovingItselfRunsInThisFireButNotTheNext) {
    EventLib event("e");
    int selfCalls = 0, laterCalls = 0;
    EventHandler later([&](const std::any&) { ++laterCalls; });
    // Declared before it gets its function, because the lambda captures it by reference and reads
    // it only when the event fires.
    EventHandler self;
    self = EventHandler([&](const std::any&) {
        ++selfCalls;
        event.Disconnect(self);
    });
    // Connected after the assignment, so that the event holds the same handler the lambda later
    // disconnects.
    event.Connect(self);
    event.Connect(later);
    event.Fire({});
    event.Fire({});
    EXPECT_EQ(selfCalls, 1);
    // Removing an entry in the middle of a fire must not make that fire skip the handler behind
    // it.
    EXPECT_EQ(laterCalls, 2);
}

TEST(EventLib, ConcurrentConnectsAndDisconnectsAreNeverLost) {
    EventLib event("e");
    // Atomic because threads fire at the same time and so run the same handlers in parallel.
    std::atomic<int> calls{0};
    constexpr int THREADS = 8, PER_THREAD = 200;
    // All handlers are created before any thread starts, and each thread walks only its own list,
    // so the lists need no lock.
    std::vector<std::vector<EventHandler>> handlers(THREADS);
    for (auto& list : handlers)
        for (int i = 0; i < PER_THREAD; ++i) list.emplace_back([&](const std::any&) { ++calls; });

    // Returns only after every thread has been joined, so the fire that follows each use sees a
    // settled list.
    auto runAll = [&](auto action) {
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                for (auto& handler : handlers[t]) action(handler);
            });
        for (auto& thread : threads) thread.join();
    };
    runAll([&](const EventHandler& handler) {
        event.Connect(handler);
        event.Fire({}); // firing meanwhile must not disturb the changes
    });
    // Drops what the fires during connecting have counted; one fire must now reach all 8 * 200 =
    // 1600 handlers, and a single lost connection would show.
    calls = 0;
    event.Fire({});
    EXPECT_EQ(calls.load(), THREADS * PER_THREAD);

    runAll([&](const EventHandler& handler) { event.Disconnect(handler); });
    calls = 0;
    event.Fire({});
    EXPECT_EQ(calls.load(), 0);
}

} // namespace
} // namespace skiff::host
