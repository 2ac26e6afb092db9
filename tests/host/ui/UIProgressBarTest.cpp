// The progress bar's four directions and inset, clamping, the caption's number form, the slide and its
// interruption, and an empty or inverted range; the rolling number's strip, travel and single callback.
#include "host/ui/UIProgressBar.h"
#include "WidgetScene.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "host/ui/UILayout.h"
#include "host/ui/UIScrollNumber.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

using engine::ScreenObject;
using engine::Vector2;
using Type = UIProgressBar::ProgressBarType;

// The tests assign neither Foreground nor TextValue. The bar finds both among its children, so
// Make creates the children before it adds the component and sets Type and Offest before the first
// frame runs. The front and caption pointers let a test read what the bar did to them, and they
// stay null until Make is called.
struct BarScene : testing::WidgetScene {
    // A 400 x 40 bar (40 x 400 when vertical) with a foreground and a caption child.
    UIProgressBar& Make(Type type, float inset = 0) {
        const bool horizontal = type == Type::LeftToRight || type == Type::RightToLeft;
        ScreenObject& bar = Box("Bar", nullptr, {0, 0}, horizontal ? Vector2{400, 40} : Vector2{40, 400});
        front = &Box("Front", &bar, {0, 0}, {10, 10});
        caption = &Box("Caption", &bar, {0, 0}, {100, 40});
        caption->AddComponent<engine::Text>();
        auto& widget = bar.AddComponent<UIProgressBar>();
        widget.Type = type;
        widget.Offest = inset;
        harness.RunFrames(1);
        return widget;
    }
    ScreenObject* front = nullptr;
    ScreenObject* caption = nullptr;
};

// The pivot belongs on the edge the fill starts from, so a change of length moves only the far
// edge: x is 0 for left and 1 for right, y is 1 for top and 0 for bottom. Both the foreground and
// the bar's own rectangle must take it, and each direction gets a fresh scene so that no pivot
// carries over.
TEST(UIProgressBarTest, EachDirectionPivotsAtItsStartEdgeAndGrowsByTheValue) {
    struct Case {
        Type type;
        Vector2 pivot;
    };
    const Case cases[] = {{Type::LeftToRight, {0, 0.5f}},
                          {Type::RightToLeft, {1, 0.5f}},
                          {Type::TopToBottom, {0.5f, 1}},
                          {Type::BottomToTop, {0.5f, 0}}};
    for (const Case& c : cases) {
        BarScene scene;
        UIProgressBar& bar = scene.Make(c.type, 5);
        bar.SetValue(0.25f);
        auto* rect = scene.front->GetRectTransform();
        const bool horizontal = bar.IsHorizontal();
        EXPECT_EQ(rect->Pivot(), c.pivot) << int(c.type);
        EXPECT_EQ(bar.GetScreenObject().GetRectTransform()->Pivot(), c.pivot) << int(c.type);
        // 400 long at a quarter, less the inset at both ends.
        EXPECT_FLOAT_EQ(horizontal ? rect->GetRect().width : rect->GetRect().height, 400 * 0.25f - 10) << int(c.type);
        // The bar stays on its start edge: the pivot edge of the foreground is that of the background.
        const auto front = rect->GetWorldCorners();
        const auto back = bar.GetScreenObject().GetRectTransform()->GetWorldCorners();
        // Corner 0 supplies the left and bottom edges and corner 2 the right and top ones, so each
        // case reads the corner that lies on its pivot edge.
        switch (c.type) {
        case Type::LeftToRight: EXPECT_FLOAT_EQ(front[0].x, back[0].x + 5); break;
        case Type::RightToLeft: EXPECT_FLOAT_EQ(front[2].x, back[2].x + 5); break;
        case Type::TopToBottom: EXPECT_FLOAT_EQ(front[2].y, back[2].y); break;
        case Type::BottomToTop: EXPECT_FLOAT_EQ(front[0].y, back[0].y); break;
        }
    }
}

// The range is left at its defaults, which the two clamped results show to be 0 to 1.
TEST(UIProgressBarTest, ValuesClampAndTheCaptionReadsCurrentOverMaximum) {
    BarScene scene;
    UIProgressBar& bar = scene.Make(Type::LeftToRight);
    bar.SetValue(5);
    EXPECT_FLOAT_EQ(bar.Value(), 1);
    bar.SetValue(-3);
    EXPECT_FLOAT_EQ(bar.Value(), 0);
    // The value becomes the quotient, 30 / 120 = 0.25, while the caption shows the two numbers as
    // passed. Whole numbers print without a decimal point, and 12.5 below keeps its fraction.
    bar.ChangeValueToText(30, 120);
    EXPECT_FLOAT_EQ(bar.Value(), 0.25f);
    EXPECT_EQ(scene.caption->GetComponent<engine::Text>()->GetText(), "30/120");
    bar.ChangeValueToText(12.5f, 50);
    EXPECT_EQ(scene.caption->GetComponent<engine::Text>()->GetText(), "12.5/50");
    // No caption object: only the value.
    bar.TextValue = {};
    bar.ChangeValueToText(1, 2);
    EXPECT_FLOAT_EQ(bar.Value(), 0.5f);
}

// A frame of the harness lasts 1/8 s, so 8 frames are one second and a slide of 2 s needs 16.
TEST(UIProgressBarTest, SlidesRunLinearlyAndANewOneStartsFromTheCurrentValue) {
    BarScene scene;
    UIProgressBar& bar = scene.Make(Type::LeftToRight);
    // A duration of zero must land on the target within the call itself: no frame runs before the
    // checks, and tweening is already false.
    bar.TweenToValue(1, 0);
    EXPECT_FLOAT_EQ(bar.Value(), 1);
    EXPECT_FALSE(bar.tweening);

    bar.SetValue(0);
    bar.TweenToValue(1, 2);
    scene.harness.RunFrames(8); // 1 s
    EXPECT_NEAR(bar.Value(), 0.5f, 1e-4f);
    EXPECT_TRUE(bar.tweening);
    scene.harness.RunFrames(8);
    EXPECT_FLOAT_EQ(bar.Value(), 1);
    EXPECT_FALSE(bar.tweening);

    // Interrupted half way by a slide back to 0 over 1 s.
    bar.TweenToValue(0.2f, 2);
    scene.harness.RunFrames(8);
    EXPECT_NEAR(bar.Value(), 0.6f, 1e-4f);
    // The first slide went from 1 towards 0.2 and stood at 1 - 0.8 / 2 = 0.6 after one of its two
    // seconds. The new one must start from that 0.6, so half of its single second leaves 0.3. Had
    // it started from 1 or from 0.2, the value here would be 0.5 or 0.1.
    bar.TweenToValue(0, 1);
    scene.harness.RunFrames(4);
    EXPECT_NEAR(bar.Value(), 0.3f, 1e-4f);
    scene.harness.RunFrames(4);
    EXPECT_FLOAT_EQ(bar.Value(), 0);
    EXPECT_FALSE(bar.tweening);
}

// The steps share one bar and build on each other: first a maximum below the minimum, then both
// equal at 2, then a minimum of 0 for the 0/0 quotient.
TEST(UIProgressBarTest, EmptyOrInvertedRangesAndMissingChildrenDrawNothingAndNeverDivideByZero) {
    BarScene scene;
    UIProgressBar& bar = scene.Make(Type::LeftToRight);
    bar.MinValue = 2;
    bar.MaxValue = 1;
    // With the bounds crossed no value fits between them, and the minimum wins: 1.5 becomes 2.
    bar.SetValue(1.5f);
    EXPECT_FLOAT_EQ(bar.Value(), 2);
    bar.MaxValue = 2;
    // Minimum and maximum are now both 2, so the filled share would be 0 / 0. The foreground must
    // come out with width 0 and not with a NaN.
    bar.SetValue(7);
    EXPECT_FLOAT_EQ(bar.Value(), 2);
    EXPECT_FLOAT_EQ(scene.front->GetRectTransform()->GetRect().width, 0);
    bar.MinValue = 0;
    bar.ChangeValueToText(0, 0); // 0/0: the minimum
    EXPECT_FLOAT_EQ(bar.Value(), 0);

    // A bar without children finds no foreground, yet it still has to keep the value it is given.
    ScreenObject& lone = scene.Box("Lone", nullptr, {0, 0}, {100, 10});
    auto& empty = lone.AddComponent<UIProgressBar>();
    scene.harness.RunFrames(1);
    empty.SetValue(0.5f);
    EXPECT_FALSE(empty.Foreground);
    EXPECT_FLOAT_EQ(empty.Value(), 0.5f);
}

// ---- Rolling number ----

struct NumberScene : testing::WidgetScene {
    // A one-cell window 100 x 100 with the strip's layout and its text cell template.
    UIScrollNumber& Make(bool withLayout = true) {
        ScreenObject& widget = Box("Number", nullptr, {0, 0}, {100, 100});
        scroll = &widget.AddComponent<engine::ScrollView>();
        // Without inertia the strip has no leftover speed, so its position after a roll can be
        // compared exactly.
        scroll->inertia = false;
        ScreenObject& viewport = Box("Viewport", &widget, {0, 0}, {100, 100});
        ScreenObject& content = Box("Content", &viewport, {0, 0}, {100, 100});
        scroll->content = engine::Ref<engine::RectTransform>(content.GetRectTransform());
        ScreenObject& render = Box("Render", &content, {0, 0}, {100, 100});
        render.AddComponent<engine::Text>();
        // The template itself stays inactive. The tests look only at the cells the layout hands
        // out.
        render.SetActive(false);
        if (withLayout) layout = &content.AddComponent<UILayoutVertical>();
        auto& number = widget.AddComponent<UIScrollNumber>();
        harness.RunFrames(1);
        return number;
    }
    // The text of the active cell at the content's local y.
    std::string TextAt(float y) const {
        // Cells are matched by exact position, and inactive ones are skipped so that a cell out of
        // use cannot answer for the one on show. This needs the layout, so it must not be called
        // after Make(false).
        for (const auto& cell : layout->Cells())
            if (cell->GetScreenObject().ActiveSelf() && cell->AnchoredPosition().y == y)
                return cell->GetScreenObject().GetComponent<engine::Text>()->GetText();
        return "<none>";
    }
    engine::ScrollView* scroll = nullptr;
    UILayoutVertical* layout = nullptr;
};

// Play builds a strip of count + 1 cells: the "-" already on show, count - 1 digits, then the
// result. With 100-unit cells, a count of 20 gives 21 cells and a travel of 2000. The result may
// be any text, as "x9" shows.
TEST(UIScrollNumberTest, PlayRollsThroughTheStripAndStopsOnTheResultCallingBackOnce) {
    struct Case {
        int count;
        std::string result;
    };
    for (const Case& c : {Case{20, "7"}, Case{1, "7"}, Case{5, "x9"}}) {
        NumberScene scene;
        UIScrollNumber& number = scene.Make();
        ASSERT_EQ(number.Cells(), std::vector<std::string>{"-"});
        EXPECT_EQ(scene.TextAt(0), "-");
        number.count = c.count;
        int calls = 0;
        number.Play(c.result, [&calls] { ++calls; });
        const auto& cells = number.Cells();
        ASSERT_EQ(int(cells.size()), c.count + 1) << c.count;
        EXPECT_EQ(cells.front(), "-");
        EXPECT_EQ(cells.back(), c.result);
        // The digits in between are checked only for their form, not their values. With a count of
        // 1 there are none and the loop does not run.
        for (size_t i = 1; i + 1 < cells.size(); ++i)
            EXPECT_TRUE(cells[i].size() == 1 && cells[i][0] >= '0' && cells[i][0] <= '9') << cells[i];
        // Half the time must not fire the callback. Another full time goes well past the end, so
        // the check does not depend on the exact last frame.
        scene.harness.RunFor(number.time / 2);
        EXPECT_EQ(calls, 0);
        scene.harness.RunFor(number.time);
        EXPECT_EQ(calls, 1);
        const float travel = 100.0f * float(c.count);
        EXPECT_FLOAT_EQ(scene.layout->Content()->AnchoredPosition().y, travel);
        // The content has moved up by the travel, so the cell in the window is the one at minus
        // that distance in the content's own coordinates.
        EXPECT_EQ(scene.TextAt(-travel), c.result) << c.count;
        scene.harness.RunFor(1);
        EXPECT_EQ(calls, 1);

        number.Clear();
        EXPECT_FALSE(scene.scroll->vertical);
        EXPECT_EQ(number.Cells(), std::vector<std::string>{"-"});
    }
}

// The callback must not fire when nothing rolled, so a caller waiting for it hears nothing. The
// log line is the only sign of the missing layout.
TEST(UIScrollNumberTest, WithoutTheLayoutTheNumberDoesNothing) {
    NumberScene scene;
    UIScrollNumber& number = scene.Make(false);
    int calls = 0;
    number.Play("3", [&calls] { ++calls; });
    scene.harness.RunFor(2);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(scene.log.Contains("no UILayoutVertical"));
}

} // namespace
} // namespace skiff::host
