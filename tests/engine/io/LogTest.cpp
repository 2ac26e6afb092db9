// The log stream's sinks: a sink hears every line until its subscription goes, and never after.
#include "engine/io/Log.h"

#include "engine/loop/EngineContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

TEST(Log, ASinkHearsLinesUntilItsSubscriptionGoesWhereverItWasMoved) {
    QuietStandardError quiet;
    std::vector<std::string> heard;
    {
        LogSubscription held;
        {
            LogSubscription first = Log::Subscribe([&](LogLevel, std::string_view line) { heard.emplace_back(line); });
            Log::Error("one");
            held = std::move(first);
        } // the moved-from handle goes: the sink stays
        Log::Warning("two");
        held.Reset();
        Log::Info("three"); // after Reset
        held =
            Log::Subscribe([&](LogLevel, std::string_view line) { heard.emplace_back("again:" + std::string(line)); });
        Log::Info("four");
    }
    Log::Info("five"); // after the holder is destroyed
    EXPECT_EQ(heard, (std::vector<std::string>{"one", "two", "again:four"}));
}

TEST(Log, QuietStandardErrorPutsTheSwitchBackAsItWas) {
    EngineContext context; // the switch as this case sets it ends with the case
    for (bool enabled : {true, false}) {
        Log::SetStandardErrorEnabled(enabled);
        {
            QuietStandardError quiet;
            EXPECT_FALSE(Log::StandardErrorEnabled());
        }
        EXPECT_EQ(Log::StandardErrorEnabled(), enabled);
    }
}

} // namespace
} // namespace skiff::engine
