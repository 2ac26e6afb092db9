// Screen-point conversions of Util in a whole host: they follow the canvas a rectangle lives under (the
// UI root's overlay, a camera canvas's camera), not the main camera.
#include "BuiltinResources.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "host/core/AppFacade.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/Util.h"
#include "host/startup/HostApplication.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

using engine::Vector2;

// Checks that screen points become local and world points through the canvas that owns the
// rectangle. The fixture launches a whole host on a 720 by 1280 screen and takes the UI root from
// DepthGameMgr. One case converts against that root, the other against a canvas with a camera of
// its own. Both compare through ExpectNear, which allows 0.01 on each axis and prints the whole
// point when one axis is off.
void ExpectNear(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-2) << "x of (" << actual.x << ", " << actual.y << ")";
    EXPECT_NEAR(actual.y, expected.y, 1e-2) << "y of (" << actual.x << ", " << actual.y << ")";
}

class UtilConversionTest : public ::testing::Test {
protected:
    // Static because it runs while the members are being initialised. The resources are registered
    // here so that they are in place before HostApplication is constructed.
    static LaunchOptions Options(const skiff::test::ScratchFolder& scratch) {
        app::RegisterBuiltinResources();
        LaunchOptions options;
        options.package = (scratch / "package").string();
        options.dataDir = (scratch / "data").string();
        options.fixedStep = true;
        options.screenWidth = 720;
        options.screenHeight = 1280;
        return options;
    }

    // A fatal assertion here makes GoogleTest skip the test body, so the cases can use root
    // without checking it.
    void SetUp() override {
        ASSERT_TRUE(application.Launch());
        application.RunFrames(2);
        depth = AppFacade::Instance().GetManager<DepthGameMgr>();
        ASSERT_NE(depth, nullptr);
        root = dynamic_cast<engine::RectTransform*>(depth->UIRoot());
        ASSERT_NE(root, nullptr);
        ASSERT_NE(engine::Camera::Main(application.GetApp().GetWorld()), nullptr)
            << "the host's main camera is what the conversions must not use for the overlay";
    }

    skiff::test::ScratchFolder scratch;
    // Must stay below scratch, which its initialiser reads; the host is then also destroyed before
    // the folder object.
    HostApplication application{Options(scratch)};
    DepthGameMgr* depth = nullptr;
    engine::RectTransform* root = nullptr;
};

TEST_F(UtilConversionTest, TheOverlayRootMapsScreenPixelsStraightOntoItsRectangle) {
    struct Case {
        Vector2 screen;
        Vector2 local;
    };
    // Local points are measured from the centre of the screen, (360, 640), so (100, 900) becomes
    // (100 - 360, 900 - 640) = (-260, 260).
    const Case cases[] = {
        {{360, 640}, {0, 0}}, {{0, 0}, {-360, -640}}, {{720, 1280}, {360, 640}}, {{100, 900}, {-260, 260}}};
    for (const Case& c : cases) {
        ExpectNear(Util::ScreenPointToLocalPoint(root, c.screen), c.local);
        ExpectNear(Util::ScreenPointToWorld(root, c.screen), c.screen); // overlay world units are screen pixels
    }
    ExpectNear(Util::WorldToScreenPoint(root->Position()), {360, 640});
    ExpectNear(Util::WorldToScreenPoint({100, 900, 0}), {100, 900});
}

TEST_F(UtilConversionTest, ACameraCanvasIsSeenThroughItsOwnCamera) {
    engine::World& world = application.GetApp().GetWorld();
    engine::ScreenObject& eye = world.CreateObject("Eye", nullptr, engine::TransformKind::Plain);
    // Far from the overlay's coordinates, so a conversion that ignored this camera would miss the
    // expected x of 5000.
    eye.GetTransform().SetPosition({5000, 0, -10});
    auto& camera = eye.AddComponent<engine::Camera>();
    camera.SetOrthographic(true);
    // Half of the 1280-pixel screen height, which makes one world unit cover one pixel and keeps
    // the expected local points in pixels.
    camera.SetOrthographicSize(640);
    engine::ScreenObject& panel = world.CreateObject("Panel", nullptr, engine::TransformKind::Rect);
    auto& canvas = panel.AddComponent<engine::Canvas>();
    canvas.SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    canvas.SetWorldCamera(&camera);
    // No frame runs between building the canvas and converting, so the layout is brought up to
    // date by hand.
    canvas.UpdateScreenLayout();
    auto* rect = panel.GetRectTransform();
    ASSERT_NE(rect, nullptr);
    ExpectNear(Util::ScreenPointToLocalPoint(rect, {360, 640}), {0, 0});
    ExpectNear(Util::ScreenPointToLocalPoint(rect, {0, 0}), {-360, -640});
    // The screen centre lands on the camera's own x and y; depth is not compared.
    ExpectNear(Util::ScreenPointToWorld(rect, {360, 640}), {5000, 0});
}

} // namespace
} // namespace skiff::host
