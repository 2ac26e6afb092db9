// The pager driven by real drags: page flips at and around the threshold and their callbacks, jumps to
// pages, the absolute mode; the content sizer's sums; the endless scroller's wrap; UIScrollRect's axis.
#include "host/ui/UIScrollPage.h"
#include "WidgetScene.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/UIContentSize.h"
#include "host/ui/UIInfiniteScroller.h"
#include "host/ui/UIScrollRect.h"

#include <gtest/gtest.h>

#include <string>

namespace skiff::host {
namespace {

using engine::ScreenObject;
using engine::Vector2;

// A pager of three pages, each 720 wide, across the screen's middle.
struct PagerScene : testing::WidgetScene {
    // The content is 3 x 720 = 2160 wide and hangs by its left edge, so page n is on show at x =
    // -(n - 1) * 720. Inertia is off so that only the pager moves the strip after a release. The
    // callbacks append to one string, which checks their order as well as their number.
    PagerScene() {
        ScreenObject& view = Box("Pager", nullptr, {0, 0}, {720, 400}, true);
        scroll = &view.AddComponent<engine::ScrollView>();
        scroll->vertical = false;
        scroll->inertia = false;
        ScreenObject& content = Box("Content", &view, {0, 0}, {2160, 400});
        content.GetRectTransform()->SetAnchorMin({0, 0.5f});
        content.GetRectTransform()->SetAnchorMax({0, 0.5f});
        content.GetRectTransform()->SetPivot({0, 0.5f});
        content.GetRectTransform()->SetAnchoredPosition({0, 0});
        scroll->content = engine::Ref<engine::RectTransform>(content.GetRectTransform());
        pager = &view.AddComponent<UIScrollPage>();
        pager->onBegin = [this] { calls += "begin "; };
        pager->onEnd = [this] { calls += "end "; };
        pager->onFinish = [this](int page) { calls += "finish" + std::to_string(page) + " "; };
        harness.RunFrames(1);
    }
    float ContentX() const { return scroll->content->AnchoredPosition().x; }
    // A horizontal drag through the pager's middle, then time for the snap.
    void DragBy(float dx) {
        // The drag starts at the pager's centre. The half second after it is four frames of 1/8 s,
        // within which the snap has to finish.
        Drag({360, 640}, {360 + dx, 640});
        harness.RunFor(0.5);
    }

    engine::ScrollView* scroll = nullptr;
    UIScrollPage* pager = nullptr;
    std::string calls;
};

// The threshold is 100 units and must be exceeded, so -150 turns the page while -100 does not.
// Dragging left moves to the next page. onFinish comes between onBegin and onEnd, and only if the
// page changed; a drag that springs back reports just the other two.
TEST(UIScrollPageTest, DragsTurnPagesOnlyPastTheThreshold) {
    struct Case {
        float dx;
        int page;
        float x;
        const char* calls;
    };
    const Case cases[] = {
        {-150, 2, -720, "begin finish2 end "},
        {-80, 1, 0, "begin end "},
        {-100, 1, 0, "begin end "}, // exactly the threshold springs back
        {150, 1, 0, "begin end "},  // no page before the first
    };
    for (const Case& c : cases) {
        PagerScene scene;
        EXPECT_FLOAT_EQ(scene.pager->viewWidth, 720);
        EXPECT_EQ(scene.pager->MaxPage(), 3);
        scene.DragBy(c.dx);
        EXPECT_EQ(scene.pager->currentPage, c.page) << c.dx;
        EXPECT_NEAR(scene.ContentX(), c.x, 0.5f) << c.dx;
        EXPECT_EQ(scene.calls, c.calls) << c.dx;
    }
}

// All four drags are equally long, but the strip starts each from a different place: 0, -720,
// -1440 and -1440 again. The distance has to be taken from the start of the drag for 150 to turn
// exactly one page each time.
TEST(UIScrollPageTest, TwoFlipsThenBackMeasureFromWhereEachDragBegan) {
    PagerScene scene;
    scene.DragBy(-150);
    scene.DragBy(-150);
    EXPECT_EQ(scene.pager->currentPage, 3);
    EXPECT_NEAR(scene.ContentX(), -1440, 0.5f);
    scene.DragBy(-150); // no fourth page
    EXPECT_EQ(scene.pager->currentPage, 3);
    scene.DragBy(150);
    EXPECT_EQ(scene.pager->currentPage, 2);
    EXPECT_NEAR(scene.ContentX(), -720, 0.5f);
}

// Page numbers start at 1, so 9 becomes 3 and 0 becomes 1. A jump reports only onFinish, since
// onBegin and onEnd belong to drags, and a jump to the page already shown reports nothing.
TEST(UIScrollPageTest, JumpsClampToThePagesAndTheCurrentPageDoesNothing) {
    PagerScene scene;
    scene.pager->MoveToPage(9);
    scene.harness.RunFor(0.5);
    EXPECT_EQ(scene.pager->currentPage, 3);
    EXPECT_NEAR(scene.ContentX(), -1440, 0.5f);
    scene.pager->MoveToPage(0);
    scene.harness.RunFor(0.5);
    EXPECT_EQ(scene.pager->currentPage, 1);
    EXPECT_NEAR(scene.ContentX(), 0, 0.5f);
    EXPECT_EQ(scene.calls, "finish3 finish1 ");
    scene.calls.clear();
    scene.pager->MoveToPage(1);
    EXPECT_EQ(scene.calls, "");

    // In absolute mode the offset is added to the width of each page: page 3 lies at -2 * (720 +
    // 20) = -1480. The content is widened to 3 * 720 + 2 * 20 = 2200 so that its right edge meets
    // the view's there.
    scene.pager->isAbsolute = true;
    scene.pager->offset = 20;
    scene.scroll->content->SetSizeDelta({2200, 400});
    scene.pager->MoveToPage(3);
    scene.harness.RunFor(0.5);
    EXPECT_NEAR(scene.ContentX(), -1480, 0.5f);
}

// The scroll view has no content and the pager no width to divide by. MaxPage still has to be 1,
// not 0, and the jump to page 2 must neither change the page nor call onFinish.
TEST(UIScrollPageTest, APagerWithoutContentOrWidthIgnoresDragsAndJumps) {
    testing::WidgetScene scene;
    ScreenObject& view = scene.Box("Pager", nullptr, {0, 0}, {0, 400}, true);
    view.AddComponent<engine::ScrollView>();
    auto& pager = view.AddComponent<UIScrollPage>();
    int finished = 0;
    pager.onFinish = [&finished](int) { ++finished; };
    scene.harness.RunFrames(1);
    scene.Drag({360, 640}, {100, 640});
    pager.MoveToPage(2);
    EXPECT_EQ(pager.MaxPage(), 1);
    EXPECT_EQ(pager.currentPage, 1);
    EXPECT_EQ(finished, 0);
}

TEST(UIContentSizeTest, SumsTheActiveRowsWithItsOffsetsAndFloor) {
    testing::WidgetScene scene;
    ScreenObject& list = scene.Box("List", nullptr, {0, 0}, {300, 10});
    auto& sizer = list.AddComponent<UIContentSize>();
    sizer.targetRect = engine::Ref<engine::RectTransform>(list.GetRectTransform());
    const float heights[] = {100, 50, 80};
    for (int i = 0; i < 3; ++i) {
        ScreenObject& row = scene.Box("Row", &list, {0, 0}, {40.0f * float(i + 1), heights[i]});
        // The middle row is added like the others but is inactive, so neither its height nor its
        // width may count.
        row.SetActive(i != 1);
        sizer.AddRect(row.GetRectTransform());
    }
    scene.harness.RunFrames(1);
    sizer.heigthOffset = 10;
    // The height is 100 + 80 from the active rows plus the offset of 10, which makes 190. The
    // width stays at 300 because elideWidth is not set yet.
    sizer.Caculate();
    EXPECT_EQ(list.GetRectTransform()->SizeDelta(), (Vector2{300, 190}));
    sizer.elideFirst = true;
    sizer.firstHight = 300;
    sizer.elideWidth = true;
    sizer.widthOffset = 5;
    // The rows and the offset still come to 190, below firstHight, so the height becomes 300. The
    // width now counts too: 40 + 120 from the active rows plus 5.
    sizer.Caculate();
    EXPECT_EQ(list.GetRectTransform()->SizeDelta(), (Vector2{40 + 120 + 5, 300}));
    // Resetting clears the offset but must keep the target, or the next Caculate would have
    // nothing to size.
    sizer.Resetting();
    EXPECT_FLOAT_EQ(sizer.heigthOffset, 0);
    EXPECT_EQ(sizer.targetRect.Get(), list.GetRectTransform());

    ScreenObject& orphan = scene.Box("Orphan", nullptr, {0, 0}, {10, 10});
    // No targetRect is given here, and the sizer has to report that in the log and carry on.
    auto& lost = orphan.AddComponent<UIContentSize>();
    scene.harness.RunFrames(1);
    lost.Caculate();
    EXPECT_TRUE(scene.log.Contains("Parent Is Null"));
}

// At speed 100 a frame of 1/8 s moves the strip 12.5 to the left. The 42 frames cover 525 units,
// just over the width of 500, so exactly one wrap is due.
TEST(UIInfiniteScrollerTest, MovesLeftAndWrapsBackByItsWidth) {
    testing::WidgetScene scene;
    ScreenObject& strip = scene.Box("Strip", nullptr, {0, 0}, {500, 50});
    auto& scroller = strip.AddComponent<UIInfiniteScroller>();
    scroller.speed = {100, 0};
    scene.harness.RunFrames(1);
    EXPECT_FLOAT_EQ(strip.GetRectTransform()->AnchoredPosition().x, 0); // not playing yet
    scroller.Play();
    int wraps = 0;
    float last = 0;
    for (int frame = 0; frame < 42; ++frame) { // 5.25 s at 1/8 s
        scene.harness.RunFrames(1);
        const float x = strip.GetRectTransform()->AnchoredPosition().x;
        EXPECT_GE(x, -500);
        if (x > last) {
            ++wraps;
            // The wrap adds the width to the position already moved and does not reset it to 0, so
            // any overshoot is kept and the motion shows no jump.
            EXPECT_FLOAT_EQ(x, last - 12.5f + 500);
        } else {
            EXPECT_FLOAT_EQ(x, last - 12.5f);
        }
        last = x;
    }
    EXPECT_EQ(wraps, 1);
    scroller.Stop();
    scene.harness.RunFrames(3);
    EXPECT_FLOAT_EQ(strip.GetRectTransform()->AnchoredPosition().x, last);
}

// The second argument of SetPosition picks the axis: 0 is horizontal, 1 is vertical. Another
// number such as 7 must leave the content where it is. The content is larger than the view both
// ways, so there is room to scroll on either axis.
TEST(UIScrollRectTest, SetPositionMovesOneAxisThroughTheScrollViewsSetter) {
    testing::WidgetScene scene;
    ScreenObject& view = scene.Box("View", nullptr, {0, 0}, {200, 200}, true);
    auto& rect = view.AddComponent<UIScrollRect>();
    ScreenObject& content = scene.Box("Content", &view, {0, 0}, {600, 1000});
    rect.content = engine::Ref<engine::RectTransform>(content.GetRectTransform());
    int changes = 0;
    rect.onValueChanged.AddListener([&changes](Vector2) { ++changes; });
    scene.harness.RunFrames(1);
    rect.SetPosition(1, 1);
    EXPECT_NEAR(rect.VerticalNormalizedPosition(), 1, 1e-4);
    rect.SetPosition(0, 0);
    EXPECT_NEAR(rect.HorizontalNormalizedPosition(), 0, 1e-4);
    const Vector2 before = content.GetRectTransform()->AnchoredPosition();
    rect.SetPosition(0.5f, 7);
    EXPECT_EQ(content.GetRectTransform()->AnchoredPosition(), before);
    scene.harness.RunFrames(1);
    // The listener is checked after a further frame, and only for at least one call: how many
    // changes are reported is left open.
    EXPECT_GE(changes, 1);
}

} // namespace
} // namespace skiff::host
