// Canvas scaling and root canvas layout against hand-worked numbers, and the UI tree dump.
#include "engine/ui/CanvasScaler.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTreeDump.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

using Mode = CanvasScaler::ScreenMatchMode;

class CanvasScalerTest : public ::testing::Test {
protected:
    // A root canvas with a scaler for the 720 x 1280 portrait design the game uses, set up while inactive
    // and then shown, as a template instance is.
    ScreenObject& MakeRoot(int screenWidth, int screenHeight) {
        // The screen size comes first because showing the root lays the canvas out at once, from
        // the size the device has at that moment.
        harness.GetApp().GetDevice().SetScreenSize(screenWidth, screenHeight);
        ScreenObject& root = world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root.SetActive(false);
        canvas = &root.AddComponent<Canvas>();
        scaler = &root.AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(CanvasScaler::UiScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({720, 1280});
        // Showing the root enables the canvas and its scaler together, with mode and reference
        // resolution already set, so the first layout uses the 720 x 1280 design.
        root.SetActive(true);
        return root;
    }

    testing::Harness harness;
    // Initialised from `harness`, so it has to stay declared after it: members are initialised in
    // order of declaration.
    World& world = harness.GetWorld();
    Canvas* canvas = nullptr;
    CanvasScaler* scaler = nullptr;
};

// The tolerance is absolute, in the unit of the values compared: pixels for corners, a bare factor
// for scales. Callers tighten it for scales and loosen it where the expected numbers are rounded.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CanvasScalerTest, ScaleAndDesignSizeFollowTheScreenAndTheMatchRule) {
    struct Case {
        int width, height;
        Mode mode;
        float match;
        float scale, designWidth, designHeight;
    };
    // The design size is the screen size divided by the scale: 1536 / 720 = 2.13333 leaves 2048 /
    // 2.13333 = 960 units of height. Expand takes the smaller of the two ratios and Shrink the
    // larger; for 1280 x 720 these are 720 / 1280 = 0.5625 and 1280 / 720 = 1.77778.
    const Case cases[] = {
        {720, 1280, Mode::MatchWidthOrHeight, 0, 1, 720, 1280},
        {1080, 1920, Mode::MatchWidthOrHeight, 0, 1.5f, 720, 1280},
        // A 3:4 tablet: matching the width leaves 960 units of height, matching the height 960 of width.
        {1536, 2048, Mode::MatchWidthOrHeight, 0, 2.13333f, 720, 960},
        {1536, 2048, Mode::MatchWidthOrHeight, 1, 1.6f, 960, 1280},
        // Halfway in log space: the geometric mean of 2.1333 and 1.6.
        {1536, 2048, Mode::MatchWidthOrHeight, 0.5f, 1.84752f, 831.34f, 1108.51f},
        {1536, 2048, Mode::Expand, 0, 1.6f, 960, 1280},
        {1536, 2048, Mode::Shrink, 0, 2.13333f, 720, 960},
        // A landscape screen with the portrait design: Expand keeps all 1280 units of height visible.
        {1280, 720, Mode::Expand, 0, 0.5625f, 2275.56f, 1280},
        {1280, 720, Mode::Shrink, 0, 1.77778f, 720, 405},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                     std::to_string(static_cast<int>(c.mode)) + " match " + std::to_string(c.match));
        // Each case gets its own application and world, so no canvas or screen size is left over
        // from the case before; the fixture's own world is not used here.
        testing::Harness fresh;
        fresh.GetApp().GetDevice().SetScreenSize(c.width, c.height);
        ScreenObject& root = fresh.GetWorld().CreateObject("UIRoot", nullptr, TransformKind::Rect);
        Canvas& rootCanvas = root.AddComponent<Canvas>();
        auto& rootScaler = root.AddComponent<CanvasScaler>();
        rootScaler.SetUiScaleMode(CanvasScaler::UiScaleMode::ScaleWithScreenSize);
        rootScaler.SetReferenceResolution({720, 1280});
        rootScaler.SetScreenMatchMode(c.mode);
        rootScaler.SetMatchWidthOrHeight(c.match);
        // This root is active while its scaler is being set up, so the settings take effect only
        // in the layout pass of this frame.
        fresh.RunFrames(1);

        RectTransform& rect = *root.GetRectTransform();
        EXPECT_NEAR(rootCanvas.ScaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(rect.GetRect().width, c.designWidth, 0.05f);
        EXPECT_NEAR(rect.GetRect().height, c.designHeight, 0.05f);
        // Only x and y are scaled; z stays at 1.
        ExpectNear(rect.LocalScale(), {c.scale, c.scale, 1}, 1e-4f);
        // The canvas covers the screen exactly: its corners are the screen's corners in pixels.
        auto corners = rect.GetWorldCorners();
        ExpectNear(corners[0], {0, 0, 0}, 0.05f);
        ExpectNear(corners[2], {static_cast<float>(c.width), static_cast<float>(c.height), 0}, 0.05f);
    }
}

TEST_F(CanvasScalerTest, DesignUnitsMapToScreenPixelsThroughTheScale) {
    ScreenObject& root = MakeRoot(1536, 2048);
    ScreenObject& stretched = world.CreateObject("Layer", &root, TransformKind::Rect);
    RectTransform& layer = *stretched.GetRectTransform();
    layer.SetAnchorMin({0, 0});
    layer.SetAnchorMax({1, 1});
    // With the anchors on opposite corners of the parent, a zero size delta means exactly the
    // parent's size, so the layer measures 720 x 960 like the canvas.
    layer.SetSizeDelta({0, 0});
    ScreenObject& button = world.CreateObject("Button", &stretched, TransformKind::Rect);
    RectTransform& box = *button.GetRectTransform();
    box.SetAnchorMin({0, 0});
    box.SetAnchorMax({0, 0});
    // Anchors and pivot all at the lower left make the anchored position the box's lower-left
    // corner, counted in design units from the layer's corner.
    box.SetPivot({0, 0});
    box.SetAnchoredPosition({100, 50});
    box.SetSizeDelta({200, 80});
    harness.RunFrames(1);

    EXPECT_NEAR(layer.GetRect().width, 720, 0.01f);
    EXPECT_NEAR(layer.GetRect().height, 960, 0.01f);
    const float scale = 1536.0f / 720;
    auto corners = box.GetWorldCorners();
    ExpectNear(corners[0], {100 * scale, 50 * scale, 0});
    // The far corner is position plus size, 100 + 200 and 50 + 80 design units, which at 2.13333
    // pixels per unit is (640, 277.33).
    ExpectNear(corners[2], {300 * scale, 130 * scale, 0});
}

TEST_F(CanvasScalerTest, EnablingAppliesAtOnceAndLaterChangesWaitForTheLayoutPass) {
    ScreenObject& root = MakeRoot(1536, 2048);
    RectTransform& rect = *root.GetRectTransform();
    // Start-up code reads the root's size before the first frame, so enabling lays the canvas out.
    EXPECT_NEAR(rect.GetRect().height, 960, 0.01f);

    // On an enabled scaler the setter only records the value: the width stays 720 until the next
    // frame lays out again, then becomes 1536 / 1.6 = 960.
    scaler->SetMatchWidthOrHeight(1);
    EXPECT_NEAR(rect.GetRect().width, 720, 0.01f);
    harness.RunFrames(1);
    EXPECT_NEAR(rect.GetRect().width, 960, 0.01f);
    EXPECT_NEAR(canvas->ScaleFactor(), 1.6f, 1e-4f);

    harness.GetApp().GetDevice().SetScreenSize(720, 1280);
    harness.RunFrames(1);
    // The screen now equals the reference resolution, so both ratios are 1 and the match value
    // makes no difference.
    EXPECT_NEAR(canvas->ScaleFactor(), 1, 1e-5f);
    EXPECT_EQ(rect.SizeDelta(), (Vector2{720, 1280}));
    // The root's position is the centre of the screen in pixels, half of 720 x 1280.
    ExpectNear(rect.Position(), {360, 640, 0});

    // Without its scaler the canvas draws one design unit per pixel again.
    scaler->SetEnabled(false);
    // At this size a working scaler would give 1.5 and a 720 x 1280 canvas, so a disabled scaler
    // that still acted would be seen.
    harness.GetApp().GetDevice().SetScreenSize(1080, 1920);
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1);
    EXPECT_EQ(rect.SizeDelta(), (Vector2{1080, 1920}));
}

TEST_F(CanvasScalerTest, ConstantModesAndNestedCanvases) {
    ScreenObject& root = MakeRoot(1080, 1920);
    scaler->SetUiScaleMode(CanvasScaler::UiScaleMode::ConstantPixelSize);
    // In this mode the factor is used as given and the reference resolution is ignored: 1080 / 2 =
    // 540 and 1920 / 2 = 960.
    scaler->SetScaleFactor(2);
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 2);
    EXPECT_EQ(root.GetRectTransform()->SizeDelta(), (Vector2{540, 960}));

    // 320 dots per inch, sizes in points (72 per inch).
    harness.GetApp().GetDevice().SetScreenDpi(320);
    scaler->SetUiScaleMode(CanvasScaler::UiScaleMode::ConstantPhysicalSize);
    harness.RunFrames(1);
    EXPECT_NEAR(canvas->ScaleFactor(), 320.0f / 72, 1e-4f);

    // A scaler on a nested canvas leaves it alone: only roots are scaled, and nested canvases report
    // their root's scale.
    ScreenObject& panel = world.CreateObject("Panel", &root, TransformKind::Rect);
    panel.GetRectTransform()->SetSizeDelta({300, 200});
    Canvas& nested = panel.AddComponent<Canvas>();
    auto& nestedScaler = panel.AddComponent<CanvasScaler>();
    nestedScaler.SetUiScaleMode(CanvasScaler::UiScaleMode::ConstantPixelSize);
    // 7 is far from the root's 320 / 72 = 4.44, so a nested scaler that took effect would show in
    // the factor or in the panel's 300 x 200 size.
    nestedScaler.SetScaleFactor(7);
    harness.RunFrames(1);
    EXPECT_NEAR(nested.ScaleFactor(), 320.0f / 72, 1e-4f);
    EXPECT_EQ(panel.GetRectTransform()->SizeDelta(), (Vector2{300, 200}));
}

TEST_F(CanvasScalerTest, TemplateFieldsSetTheScalerAndCanvas) {
    // Set before the template is instantiated, because no frame is run in this test: the values
    // checked below come from the layout done on enabling.
    harness.GetApp().GetDevice().SetScreenSize(1536, 2048);
    auto parsed = Template::Parse("Root", R"({"name": "UIRoot", "components": [
        {"type": "RectTransform"},
        {"type": "Canvas", "sortingOrder": 3},
        {"type": "CanvasScaler", "uiScaleMode": 1, "referenceResolution": [720, 1280], "matchWidthOrHeight": 1}]})");
    // Stops the test on a parse error, since the parsed value is dereferenced next.
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    ScreenObject* root = Instantiate(world, *parsed.Value(), nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetComponent<Canvas>()->SortingOrder(), 3);
    // Matching the height gives 2048 / 1280 = 1.6 and a width of 1536 / 1.6 = 960. Matching the
    // width would give 2.13333 and 720, so the template's match field must have arrived.
    EXPECT_NEAR(root->GetComponent<Canvas>()->ScaleFactor(), 1.6f, 1e-4f);
    EXPECT_NEAR(root->GetRectTransform()->GetRect().width, 960, 0.01f);
}

TEST_F(CanvasScalerTest, TreeDumpShowsDesignRectanglesTextsAndSliderValues) {
    // Twice the design size, so a dump in pixels could not be mistaken for one in design units.
    ScreenObject& root = MakeRoot(1440, 2560);
    ScreenObject& label = world.CreateObject("Label", &root, TransformKind::Rect);
    label.GetRectTransform()->SetSizeDelta({200, 40});
    // The quotes and the line break have to come out escaped, or the text would break the dump's
    // rule of one line per object.
    label.AddComponent<Text>().SetText("Loading \"assets\"\nplease wait");
    ScreenObject& bar = world.CreateObject("Bar", &root, TransformKind::Rect);
    bar.GetRectTransform()->SetAnchoredPosition({0, -300});
    bar.AddComponent<Slider>().SetValue(0.25f);
    world.CreateObject("Hidden", &bar, TransformKind::Rect).SetActive(false);
    world.CreateObject("Managers"); // no canvas in this tree: not dumped
    harness.RunFrames(1);

    // Rectangles are x, y, width and height from the canvas's lower-left corner. The centred label
    // starts at (720 - 200) / 2 = 260 and (1280 - 40) / 2 = 620; the bar, 300 below the centre and
    // 100 high, at 640 - 300 - 50 = 290. Inactive objects are listed too, with a mark, and each
    // level is indented by two spaces.
    EXPECT_EQ(DumpUiTree(world), "UIRoot [0, 0, 720, 1280] Canvas(order 0, scale 2) CanvasScaler(720x1280, match 0)\n"
                                 "  Label [260, 620, 200, 40] Text(\"Loading \\\"assets\\\"\\nplease wait\")\n"
                                 "  Bar [310, 290, 100, 100] Slider(0.25 in 0..1)\n"
                                 "    Hidden (inactive) [310, 290, 100, 100]\n");
}

} // namespace
} // namespace skiff::engine
