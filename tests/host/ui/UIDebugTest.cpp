// The debug overlay's lines: duplicates, the 21-line window, splitting, joined values, engine errors and
// the end of logging once destroyed.
#include "host/ui/UIDebug.h"
#include "engine/io/Log.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

TEST(UIDebug, KeepsTheLastTwentyOneDistinctLinesAndEchoesErrorsOnceItExists) {
    testing::Harness harness;
    // Logged while no overlay exists; the loop over the lines further down checks that it was not
    // picked up later.
    engine::Log::Error("before the overlay");
    UIDebug::Log("one");
    // A repeat of a line already held adds nothing, and the first Log call has already created the
    // instance.
    UIDebug::Log("one");
    EXPECT_EQ(UIDebug::Lines(), (std::vector<std::string>{"one"}));
    ASSERT_NE(UIDebug::Instance(), nullptr);
    EXPECT_EQ(UIDebug::Instance()->GetScreenObject().Name(), "UIDebug");

    // A line break splits one message into two entries, while a list of values is joined by ", "
    // into one.
    UIDebug::Log("two\nthree");
    UIDebug::Log(std::vector<std::string>{"1", "x", "True"});
    EXPECT_EQ(UIDebug::Lines(), (std::vector<std::string>{"one", "two", "three", "1, x, True"}));

    harness.RunFrames(1); // the overlay subscribes to the log at its start
    engine::Log::Warning("a warning");
    engine::Log::Error("broken");
    EXPECT_EQ(UIDebug::Lines().back(), "Err:broken");
    for (const auto& line : UIDebug::Lines()) EXPECT_EQ(line.find("before the overlay"), std::string::npos);

    UIDebug::Clear();
    for (int i = 0; i < 25; ++i) UIDebug::Log("line " + std::to_string(i));
    ASSERT_EQ(UIDebug::Lines().size(), 21u);
    EXPECT_EQ(UIDebug::Lines().front(), "line 4");
    auto labels = UIDebug::DrawnLabels();
    // Labels start at y = 5 and step by 20, so the third one sits at 5 + 2 * 20 = 45.
    EXPECT_EQ(labels[2].rect, (engine::Rect{5, 45, 700, 500}));

    // Once the overlay's object is destroyed, logging stays off: neither Log nor CreateInstance
    // may bring back an instance, a line or the object.
    harness.GetWorld().Destroy(UIDebug::Instance()->GetScreenObject());
    harness.RunFrames(1);
    EXPECT_TRUE(UIDebug::Disabled());
    UIDebug::Log("after");
    UIDebug::CreateInstance();
    EXPECT_TRUE(UIDebug::Lines().empty());
    EXPECT_EQ(UIDebug::Instance(), nullptr);
    EXPECT_EQ(harness.GetWorld().Find("UIDebug"), nullptr);
}

} // namespace
} // namespace skiff::host
