// A control's listener list changed by its own listeners while it is invoked.
#include "engine/ui/UiEvent.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace skiff::engine {
namespace {

TEST(UiEventTest, ListenersChangedDuringACallFollowTheListAsItStoodWhenTheCallStarted) {
    UiEvent<int> event;
    std::string calls;
    int second = 0;
    int third = 0;
    // The first removes itself, removes the third, and adds a fourth that waits for the next call.
    int first = 0;
    first = event.AddListener([&](int value) {
        calls += "1(" + std::to_string(value) + ")";
        event.RemoveListener(first);
        event.RemoveListener(third);
        event.AddListener([&](int) { calls += "4"; });
    });
    second = event.AddListener([&](int) { calls += "2"; });
    third = event.AddListener([&](int) { calls += "3"; });
    EXPECT_EQ(event.ListenerCount(), 3u);

    event.Invoke(7);
    EXPECT_EQ(calls, "1(7)2");
    EXPECT_EQ(event.ListenerCount(), 2u);
    calls.clear();
    event.Invoke(8);
    EXPECT_EQ(calls, "24");
    (void)second;
}

TEST(UiEventTest, ClearingNestingAndThrowingDuringACallLeaveTheListSound) {
    UiEvent<> event;
    std::string calls;
    int depth = 0;
    event.AddListener([&] {
        calls += "a";
        // A nested call sees the same list; the inner one must not drop what the outer still walks.
        if (depth++ == 0) event.Invoke();
    });
    event.AddListener([&] {
        calls += "b";
        event.RemoveAllListeners();
        event.AddListener([&] { calls += "c"; });
    });
    event.AddListener([&] { calls += "x"; });
    event.Invoke();
    EXPECT_EQ(calls, "aab");
    EXPECT_EQ(event.ListenerCount(), 1u);

    calls.clear();
    event.AddListener([] { throw std::runtime_error("listener failed"); });
    event.AddListener([&] { calls += "after"; });
    EXPECT_THROW(event.Invoke(), std::runtime_error);
    EXPECT_EQ(calls, "c");
    // The list still works after the throw, and removals are no longer deferred.
    event.RemoveAllListeners();
    EXPECT_EQ(event.ListenerCount(), 0u);
    event.Invoke();
    EXPECT_EQ(calls, "c");
}

} // namespace
} // namespace skiff::engine
