// The data-view commit cycle and the template markers.
#include "host/ui/BaseView.h"
#include "host/ui/UIInterface.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Pins down when BaseView hands its data to CommitData, and what its look-ups and UIInterface's
// table answer when nothing is there. CountingView appends the value of each commit to a list, so
// the list shows both how many commits happened and what they carried. Before the first frame
// SetData only stores; afterwards SetData and Invalidate commit at once.
class CountingView : public BaseView {
    SKIFF_COMPONENT(CountingView)
public:
    std::vector<int> commits;

protected:
    // The cast throws std::bad_any_cast unless mData holds an int, so a view needs an int from
    // SetData before it commits. The look-up case sets none and runs no frame.
    void CommitData() override { commits.push_back(std::any_cast<int>(mData)); }
};

TEST(BaseView, CommitsOnceAtStartThenAtEverySet) {
    testing::Harness harness;
    auto& view = harness.GetWorld().CreateObject("View").AddComponent<CountingView>();
    view.SetData(1);
    view.SetData(2);
    EXPECT_TRUE(view.commits.empty());
    harness.RunFrames(1);
    EXPECT_EQ(view.commits, (std::vector<int>{2})) << "two sets before start: one commit with the last value";
    view.SetData(3);
    EXPECT_EQ(view.commits, (std::vector<int>{2, 3})) << "after start the setter commits at once";
    view.Invalidate();
    EXPECT_EQ(view.commits, (std::vector<int>{2, 3, 3}));
}

TEST(BaseView, FindChildAndInterfaceTableAnswerNothingWhenAbsent) {
    testing::Harness harness;
    engine::ScreenObject& root = harness.GetWorld().CreateObject("Root");
    auto& view = root.AddComponent<CountingView>();
    engine::ScreenObject& child =
        harness.GetWorld().CreateObject("Label", &harness.GetWorld().CreateObject("Panel", &root));
    auto& marker = child.AddComponent<UIComponent>();
    EXPECT_EQ(view.FindChild<UIComponent>("Panel/Label"), &marker);
    EXPECT_EQ(view.FindChild("Panel/Label", "UIComponent"), &marker);
    EXPECT_EQ(view.FindChild("Panel/Missing", "UIComponent"), nullptr);
    // Panel exists but has no UIComponent, which gives the same null as a missing path.
    EXPECT_EQ(view.FindChild<UIComponent>("Panel"), nullptr);

    auto& table = root.AddComponent<UIInterface>();
    EXPECT_EQ(table.getComponent(0), nullptr) << "no table";
    // With one entry only index 0 is valid; -1 and 1 test the positions just outside it.
    table.pChilds.push_back({engine::Ref<UIComponent>(&marker), "label"});
    EXPECT_EQ(table.getComponent(0), &marker);
    EXPECT_EQ(table.getComponent(-1), nullptr);
    EXPECT_EQ(table.getComponent(1), nullptr);
    EXPECT_EQ(marker.pDescription, "组件自描述");
}

} // namespace
} // namespace skiff::host
