// UI root and layers, wide and tall screen fitting, and drawing orders.
#include "host/services/DepthGameMgr.h"
#include "BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Renderer.h"
#include "host/core/AppFacade.h"
#include "host/services/UIDepth.h"
#include "host/startup/HostApplication.h"
#include "support/Harness.h"
#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Launches a full host at several pixel sizes and checks how the UI layers are fitted to a
// 720x1280 design, then checks layer creation and drawing orders in a bare world without a launch.
// The fitting cases build their options from a scratch folder, run one frame through LaunchOn and
// read the sizes, offsets and bars back from the manager. The remaining cases add the components
// by hand to a Harness world, so the results depend on just the objects they create.
LaunchOptions Screen(const skiff::test::ScratchFolder& scratch, int width, int height) {
    app::RegisterBuiltinResources();
    LaunchOptions options;
    options.package = (scratch / "package").string();
    options.dataDir = (scratch / "data").string();
    options.fixedStep = true;
    options.screenWidth = width;
    options.screenHeight = height;
    return options;
}

// Launches, runs one frame and then looks the manager up through the facade. The launch is checked
// with EXPECT because gtest's ASSERT macros need a function returning void. A failed launch
// therefore still reaches the lookup, and callers must test the pointer for null before using it.
DepthGameMgr* LaunchOn(HostApplication& application) {
    EXPECT_TRUE(application.Launch());
    application.RunFrames(1);
    return AppFacade::Instance().GetManager<DepthGameMgr>();
}

// 1080x1920 has exactly the design's proportions: 1080 / 720 and 1920 / 1280 both give 1.5. With
// nothing left over, no adjustor view is created and the layers keep zero offsets.
TEST(DepthGameMgr, APhoneOfNineBySixteenIsNotFitted) {
    skiff::test::ScratchFolder scratch;
    // The folder is declared before the application so that it is destroyed after it, and the host
    // never outlives its data folder.
    HostApplication application(Screen(scratch, 1080, 1920));
    DepthGameMgr* depth = LaunchOn(application);
    ASSERT_NE(depth, nullptr);
    EXPECT_NEAR(depth->ScreenSize().x, 720, 1e-3);
    EXPECT_NEAR(depth->ScreenSize().y, 1280, 1e-3);
    EXPECT_NEAR(depth->ScreenScale().x, 1.5, 1e-4);
    EXPECT_EQ(depth->Adjustor(), nullptr);
    ASSERT_NE(depth->UIGuide(), nullptr);
    ASSERT_NE(depth->Native(), nullptr);
    // The native layer has no parent, so it is a root of its own and not a child of the UI root.
    EXPECT_EQ(depth->Native()->Parent(), nullptr);
    auto* module = dynamic_cast<engine::RectTransform*>(depth->UIModule());
    EXPECT_EQ(module->OffsetMin(), (engine::Vector2{0, 0}));
}

// 3:4 is wider than 9:16, so the height decides the scale: 2048 / 1280 = 1.6. The canvas is then
// 1536 / 1.6 = 960 units wide, which leaves 240 units beside the 720 wide column, 120 on each
// side.
TEST(DepthGameMgr, ATabletGetsACentredColumnMatchedByHeight) {
    skiff::test::ScratchFolder scratch;
    HostApplication application(Screen(scratch, 1536, 2048)); // 3:4
    DepthGameMgr* depth = LaunchOn(application);
    ASSERT_NE(depth, nullptr);
    EXPECT_NEAR(depth->ScreenSize().x, 720, 1e-3);
    EXPECT_NEAR(depth->ScreenSize().y, 1280, 1e-3);
    EXPECT_NEAR(depth->ScreenScale().x, 1.6, 1e-4);
    ASSERT_NE(depth->Adjustor(), nullptr);
    EXPECT_EQ(depth->Adjustor()->Name(), "WideView(Clone)");
    auto* scaler = depth->UIRoot()->GetScreenObject().GetComponent<engine::CanvasScaler>();
    // A match value of 1 makes the scaler follow the height alone; 0 would follow the width.
    EXPECT_FLOAT_EQ(scaler->MatchWidthOrHeight(), 1);
    for (engine::Transform* layer : {depth->UIBackground(), depth->UIWindow(), depth->UIGuide()}) {
        auto* rect = dynamic_cast<engine::RectTransform*>(layer);
        ASSERT_NE(rect, nullptr);
        EXPECT_NEAR(rect->OffsetMin().x, 120, 1e-3);
        // OffsetMax is measured from the right-hand anchor, so moving the edge inwards by 120
        // gives a negative value.
        EXPECT_NEAR(rect->OffsetMax().x, -120, 1e-3);
    }
    // The scaler needs another frame to apply the new match value; until then the rectangle's
    // width may still come from the old scale.
    application.RunFrames(1);
    // After the scaler's next pass the column is exactly the design width.
    EXPECT_NEAR(dynamic_cast<engine::RectTransform*>(depth->UIModule())->GetRect().width, 720, 1e-2);
}

// Adjust takes a height in pixels. On a 720x1280 screen the scale is 1, so pixels and design units
// agree. 1280 equals the screen height and changes nothing, while 1200 is below it and brings in
// the bars.
TEST(DepthGameMgr, AdjustAddsBarsOnlyWhenThePixelHeightIsBelowTheScreen) {
    skiff::test::ScratchFolder scratch;
    HostApplication application(Screen(scratch, 720, 1280));
    DepthGameMgr* depth = LaunchOn(application);
    ASSERT_NE(depth, nullptr);
    depth->Adjust(1280);
    EXPECT_EQ(depth->Adjustor(), nullptr);
    EXPECT_NEAR(depth->ScreenSize().y, 1280, 1e-3);
    depth->Adjust(1200);
    ASSERT_NE(depth->Adjustor(), nullptr);
    EXPECT_EQ(depth->Adjustor()->Name(), "AdjustView(Clone)");
    // The layers lose 58 units at the top and 58 at the bottom: 1280 - 2 * 58 = 1164. The popup's
    // offsets below show the same two insets.
    EXPECT_NEAR(depth->ScreenSize().y, 1164, 1e-3);
    auto* popup = dynamic_cast<engine::RectTransform*>(depth->UIPopup());
    EXPECT_EQ(popup->OffsetMax(), (engine::Vector2{0, -58}));
    EXPECT_EQ(popup->OffsetMin(), (engine::Vector2{0, 58}));
}

// The manager is added to a world that has no UI root. Initialize must log this and return with
// null layers, and a later Adjust must cope with those nulls.
TEST(DepthGameMgr, MissingRootIsLoggedAndLeavesTheLayersEmpty) {
    skiff::test::RunContext context; // the facade its manager made ends with the case
    testing::Harness harness;
    engine::LogCapture log;
    auto& depth = harness.GetWorld().CreateObject("Managers").AddComponent<DepthGameMgr>();
    depth.Initialize();
    EXPECT_TRUE(log.Contains("UIRoot is null!!"));
    EXPECT_EQ(depth.UIRoot(), nullptr);
    EXPECT_EQ(depth.UIModule(), nullptr);
    depth.Adjust(10); // nothing to fit, and no crash
}

// CreateLayer is called without Initialize, so it depends on nothing but the parent it is given.
// The new layer takes the parent's full 720x1280 and gets a canvas whose sorting overrides the
// parent's, since without the override its order of 42 would not count.
TEST(DepthGameMgr, CreateLayerStretchesOverItsParentWithItsOwnSorting) {
    skiff::test::RunContext context; // the facade its manager made ends with the case
    testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject& root = world.CreateObject("Root", nullptr, engine::TransformKind::Rect);
    root.GetRectTransform()->SetSizeDelta({720, 1280});
    auto& depth = world.CreateObject("Managers").AddComponent<DepthGameMgr>();
    engine::Transform* layer = depth.CreateLayer(&root.GetTransform(), "UIExtra", 42);
    auto* rect = dynamic_cast<engine::RectTransform*>(layer);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetRect().Size(), (engine::Vector2{720, 1280}));
    auto* canvas = layer->GetScreenObject().GetComponent<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_TRUE(canvas->OverrideSorting());
    EXPECT_EQ(canvas->SortingOrder(), 42);
}

// A renderer with no behaviour of its own, there to carry a sorting order that the case can read
// back.
class Particles : public engine::Renderer {
    SKIFF_COMPONENT(Particles)
};

TEST(DrawingOrder, UIDepthAndUISortingOrderSetCanvasesAndActiveRenderers) {
    testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject& layer = world.CreateObject("Layer", nullptr, engine::TransformKind::Rect);
    auto& layerCanvas = layer.AddComponent<engine::Canvas>();
    // This 30 is the base that the nested canvas further down is measured against.
    layerCanvas.SetSortingOrder(30);

    engine::ScreenObject& effect = world.CreateObject("Effect", &layer);
    effect.AddComponent<Particles>();
    engine::ScreenObject& shown = world.CreateObject("Shown", &effect);
    auto& shownRenderer = shown.AddComponent<Particles>();
    engine::ScreenObject& hidden = world.CreateObject("Hidden", &effect);
    auto& hiddenRenderer = hidden.AddComponent<Particles>();
    // 7 differs from the 12 set below, so a value that was overwritten by mistake would show.
    hiddenRenderer.SetSortingOrder(7);
    hidden.SetActive(false);
    auto& depth = effect.AddComponent<UIDepth>();
    // With isUI off, SetOrder writes to the renderers of the object and its active children. It
    // has to be cleared before the call, because the default takes the canvas path shown with
    // "Screen".
    depth.isUI = false;
    depth.SetOrder(12);
    EXPECT_EQ(effect.GetComponent<Particles>()->SortingOrder(), 12);
    EXPECT_EQ(shownRenderer.SortingOrder(), 12);
    EXPECT_EQ(hiddenRenderer.SortingOrder(), 7) << "an inactive child keeps its own order";

    engine::ScreenObject& screen = world.CreateObject("Screen", &layer, engine::TransformKind::Rect);
    // isUI keeps its default here. The object has no canvas beforehand, so SetOrder has to add one
    // and turn on its override.
    screen.AddComponent<UIDepth>().SetOrder(5);
    ASSERT_NE(screen.GetComponent<engine::Canvas>(), nullptr);
    EXPECT_TRUE(screen.GetComponent<engine::Canvas>()->OverrideSorting());
    EXPECT_EQ(screen.GetComponent<engine::Canvas>()->SortingOrder(), 5);

    engine::ScreenObject& nested = world.CreateObject("Nested", &layer, engine::TransformKind::Rect);
    auto& nestedCanvas = nested.AddComponent<engine::Canvas>();
    nested.AddComponent<UISortingOrder>();
    engine::ScreenObject& plain = world.CreateObject("Plain", &layer);
    plain.AddComponent<UISortingOrder>();
    harness.RunFrames(1);
    // UISortingOrder places the canvas one above the canvas over it: 30 + 1 = 31.
    EXPECT_EQ(nestedCanvas.SortingOrder(), 31);
    EXPECT_TRUE(nestedCanvas.OverrideSorting());
    EXPECT_EQ(plain.GetComponent<engine::Canvas>(), nullptr) << "no canvas and no renderers: nothing changes";
}

} // namespace
} // namespace skiff::host
