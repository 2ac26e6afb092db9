// Slider values: clamping, whole numbers, notification, fill and handle layout, templates and clones.
#include "engine/ui/Slider.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace skiff::engine {
namespace {

// Drives one 400 x 40 slider through its setters and checks three outcomes: the stored value, the
// notifications and the anchors given to the fill and handle. The fixture registers a listener
// that appends each notified value to `heard`, so a test can tell a silent change from a notified
// one. Value tests read `heard` directly, while layout tests attach rectangles first and then read
// their anchors and world positions. The last test builds a slider from a template, clones it and
// checks that the two do not share children.
class SliderTest : public ::testing::Test {
protected:
    SliderTest() {
        object = &world.CreateObject("Slider", nullptr, TransformKind::Rect);
        object->GetRectTransform()->SetSizeDelta({400, 40});
        slider = &object->AddComponent<Slider>();
        slider->onValueChanged.AddListener([this](float value) { heard.push_back(value); });
    }

    // Must stay above `world`, which is initialised from it: members are constructed in
    // declaration order.
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* object = nullptr;
    Slider* slider = nullptr;
    std::vector<float> heard;
};

// The slider starts at 0, so raising the maximum to 10 leaves the value alone, and the first step
// can expect silence.
TEST_F(SliderTest, ValuesAreClampedRoundedAndNotifiedOnlyWhenTheyChange) {
    slider->SetMaxValue(10);
    // `value` and `heard` are what the slider holds and what listeners were told after `act` has
    // run.
    struct Step {
        const char* what;
        std::function<void()> act;
        float value;
        std::vector<float> heard;
    };
    // The steps share one slider and build on each other, so their order matters. For example,
    // 3.25 is set silently, then switching whole numbers on rounds it to 3 and notifies; that mode
    // stays on, so 6.6 later becomes 7.
    const Step steps[] = {
        {"below the minimum, already there", [&] { slider->SetValue(-5); }, 0, {}},
        {"above the maximum", [&] { slider->SetValue(15); }, 10, {10}},
        {"the same value again", [&] { slider->SetValue(10); }, 10, {}},
        {"without notification", [&] { slider->SetValueWithoutNotify(3.25f); }, 3.25f, {}},
        {"whole numbers round the value", [&] { slider->SetWholeNumbers(true); }, 3, {3}},
        {"a set value rounds", [&] { slider->SetValue(6.6f); }, 7, {7}},
        {"not a number goes to the minimum",
         [&] { slider->SetValue(std::numeric_limits<float>::quiet_NaN()); },
         0,
         {0}},
        {"a raised minimum pulls the value up", [&] { slider->SetMinValue(8); }, 8, {8}},
        {"a lowered maximum pulls it down", [&] { slider->SetMaxValue(8); }, 8, {}},
    };
    for (const Step& step : steps) {
        // Cleared before each step so that `heard` holds just that step's notifications; an empty
        // list proves the step was silent.
        heard.clear();
        step.act();
        EXPECT_EQ(slider->Value(), step.value) << step.what;
        EXPECT_EQ(heard, step.heard) << step.what;
    }
    // Minimum and maximum are both 8 here, so dividing by the range would divide by zero; the
    // result is defined as 0.
    EXPECT_EQ(slider->NormalizedValue(), 0) << "an empty range";

    // The range is now 8 to 12, so 0.5 maps to 8 + 0.5 * 4 = 10, which the whole-number mode still
    // in force leaves unchanged.
    slider->SetMaxValue(12);
    slider->SetNormalizedValue(0.5f);
    EXPECT_EQ(slider->Value(), 10);
}

TEST_F(SliderTest, ListenersMayRemoveThemselvesAndOthersWhileBeingCalled) {
    int second = 0;
    int third = 0;
    int thirdToken = 0;
    // The lambda captures both tokens by reference because neither is assigned until its
    // AddListener call has returned; they are read later, when SetValue notifies.
    int secondToken = slider->onValueChanged.AddListener([&](float) {
        ++second;
        slider->onValueChanged.RemoveListener(secondToken);
        slider->onValueChanged.RemoveListener(thirdToken);
    });
    thirdToken = slider->onValueChanged.AddListener([&](float) { ++third; });
    // The fixture's listener runs first, then the second one removes itself and the third before
    // the third is reached. The third is therefore never called, and the next SetValue reaches the
    // fixture's listener alone.
    slider->SetValue(0.5f);
    slider->SetValue(0.75f);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 0.75f}));

    // This drops the fixture's listener too, so `heard` keeps its two entries although the value
    // changes to 1.
    slider->onValueChanged.RemoveAllListeners();
    slider->SetValue(1);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SliderTest, FillAndHandleFollowTheValueAlongTheDirection) {
    ScreenObject& fillArea = world.CreateObject("Fill Area", object, TransformKind::Rect);
    // Stretched anchors with no extra size make the fill area match the slider's rectangle, so
    // anchors inside it are fractions of the whole slider.
    fillArea.GetRectTransform()->SetAnchorMin({0, 0});
    fillArea.GetRectTransform()->SetAnchorMax({1, 1});
    fillArea.GetRectTransform()->SetSizeDelta({0, 0});
    RectTransform& fill = *world.CreateObject("Fill", &fillArea, TransformKind::Rect).GetRectTransform();
    fill.SetSizeDelta({0, 0});
    RectTransform& handle = *world.CreateObject("Handle", object, TransformKind::Rect).GetRectTransform();
    // The handle's two anchors coincide along the slide axis, so its 20 units of width come from
    // the size delta alone.
    handle.SetSizeDelta({20, 0});
    slider->fillRect = &fill;
    slider->handleRect = &handle;

    using Direction = Slider::Direction;
    // Expected anchors at value 0.25. The fill spans from the starting edge to the value and the
    // handle sits at the value; reversed directions measure from the far edge, giving 1 - 0.25 =
    // 0.75.
    struct Case {
        Direction direction;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    };
    const Case cases[] = {
        {Direction::LeftToRight, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {Direction::RightToLeft, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {Direction::BottomToTop, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        {Direction::TopToBottom, {0, 0.75f}, {1, 1}, {0, 0.75f}, {1, 0.75f}},
    };
    slider->SetValue(0.25f);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        // The value does not change inside the loop, so SetDirection itself has to lay out the
        // fill and handle again.
        slider->SetDirection(c.direction);
        EXPECT_EQ(fill.AnchorMin(), c.fillMin);
        EXPECT_EQ(fill.AnchorMax(), c.fillMax);
        EXPECT_EQ(handle.AnchorMin(), c.handleMin);
        EXPECT_EQ(handle.AnchorMax(), c.handleMax);
    }

    // Left to right at 0.25 of a 400-unit slider: the fill covers the first 100 units, the handle is
    // centred 100 units from the left edge.
    slider->SetDirection(Direction::LeftToRight);
    // The slider is centred on the origin and spans -200 to 200, so a quarter of it ends at -200 +
    // 100 = -100.
    auto fillCorners = fill.GetWorldCorners();
    EXPECT_FLOAT_EQ(fillCorners[0].x, -200);
    EXPECT_FLOAT_EQ(fillCorners[2].x, -100);
    EXPECT_FLOAT_EQ(handle.Position().x, -100);
    slider->SetValue(1);
    EXPECT_FLOAT_EQ(fill.GetWorldCorners()[2].x, 200);
    EXPECT_FLOAT_EQ(handle.Position().x, 200);
}

TEST_F(SliderTest, TemplatesSetTheRangeAndReferencesAndClonesPointAtTheirOwnChildren) {
    // The references are paths relative to the slider's own object, and they name children that
    // appear later in the template.
    auto parsed = Template::Parse("Bar", R"({"name": "Bar", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 40]},
        {"type": "Slider", "minValue": 10, "maxValue": 20, "value": 25, "wholeNumbers": true,
         "fillRect": {"ref": "Fill Area/Fill"}, "handleRect": {"ref": "Handle"}}],
      "children": [
        {"name": "Fill Area", "components": [{"type": "RectTransform"}],
         "children": [{"name": "Fill", "components": [{"type": "RectTransform"}]}]},
        {"name": "Handle", "components": [{"type": "RectTransform"}]}]})");
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    ScreenObject* bar = Instantiate(world, *parsed.Value(), nullptr);
    ASSERT_NE(bar, nullptr);
    Slider* built = bar->GetComponent<Slider>();
    // A value outside the range from a template is brought in without a notification.
    EXPECT_EQ(built->Value(), 20);
    EXPECT_TRUE(built->WholeNumbers());
    EXPECT_EQ(built->fillRect.Get(), bar->FindChild("Fill Area/Fill")->GetRectTransform());
    // The value 20 is the top of the range, so the fill already reaches the far edge without any
    // SetValue call.
    EXPECT_EQ(built->fillRect->AnchorMax(), (Vector2{1, 1}));

    // 15 is halfway between 10 and 20, which puts the handle's anchor at 0.5; the clone must take
    // over both the value and that layout.
    built->SetValue(15);
    ScreenObject* copy = Instantiate(world, *bar, nullptr);
    ASSERT_NE(copy, nullptr);
    Slider* cloned = copy->GetComponent<Slider>();
    EXPECT_EQ(cloned->Value(), 15);
    EXPECT_EQ(cloned->handleRect.Get(), copy->FindChild("Handle")->GetRectTransform());
    EXPECT_EQ(cloned->handleRect->AnchorMin(), (Vector2{0.5f, 0}));
    // Moving the clone to its minimum would shift the original's handle to 0 if the copied
    // reference still pointed there.
    cloned->SetValue(10);
    EXPECT_EQ(built->handleRect->AnchorMin(), (Vector2{0.5f, 0})) << "the original's handle stays";
}

} // namespace
} // namespace skiff::engine
