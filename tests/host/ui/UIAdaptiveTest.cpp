// Screen fitting of single objects on launched hosts of several screen sizes: the aspect scale, the
// cancelled root scale, and the pixel-perfect camera size with its log line.
#include "host/ui/UIAdaptive.h"

#include "BuiltinResources.h"
#include "engine/io/Log.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "host/core/AppFacade.h"
#include "host/services/DepthGameMgr.h"
#include "host/startup/HostApplication.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Registers the built-in resources before any host is launched, and puts package and data in the
// caller's scratch folder, which must outlive the application built from these options.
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

// One screen with its two expected scales, which differ because one follows the aspect ratio and
// the other the width. Against a 720 x 1280 design, 720 x 1440 gives (1440/720) / (1280/720) =
// 1.125 for the aspect and 720/720 = 1 for the root.
struct FitCase {
    int width, height;
    float adaptive;  // UIAdaptive's scale
    float rootScale; // the UI root's scale the adjustor cancels
};

TEST(UIAdaptiveTest, AspectScaleAndCancelledRootScaleFollowTheScreen) {
    // 1080 x 1920 has the design's own aspect, so nothing is left to fit (1), while its width
    // makes the root 1080/720 = 1.5 times larger.
    const FitCase cases[] = {{1080, 1920, 1, 1.5f}, {720, 1440, 1.125f, 1}};
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.height);
        skiff::test::ScratchFolder scratch;
        HostApplication application(Screen(scratch, c.width, c.height));
        ASSERT_TRUE(application.Launch());
        application.RunFrames(1);
        DepthGameMgr* depth = AppFacade::Instance().GetManager<DepthGameMgr>();
        ASSERT_NE(depth, nullptr);
        EXPECT_NEAR(depth->ScreenScale().x, c.rootScale, 1e-4);
        engine::World& world = application.GetApp().GetWorld();
        engine::ScreenObject& object = world.CreateObject("Fitted");
        object.AddComponent<UIAdaptive>();
        engine::ScreenObject& native = world.CreateObject("Native");
        // With scale 3 the adjustor should end at 3 / 1.5 = 2 on the first screen and at 3 / 1 = 3
        // on the second, so that multiplying by the root scale gives 3 again.
        native.AddComponent<UINativeAdjustor>().scale = 3;
        application.RunFrames(1);
        EXPECT_NEAR(object.GetTransform().LocalScale().x, c.adaptive, 1e-5);
        EXPECT_NEAR(object.GetTransform().LocalScale().y, c.adaptive, 1e-5);
        // The aspect scale applies to x and y; depth has to stay exactly 1.
        EXPECT_EQ(object.GetTransform().LocalScale().z, 1);
        EXPECT_NEAR(native.GetTransform().LocalScale().x, 3 / c.rootScale, 1e-4);
        // The case table holds the root's x scale alone, so the z divisor is read from the depth
        // manager.
        EXPECT_NEAR(native.GetTransform().LocalScale().z, 3 / depth->ScreenScale().z, 1e-4);
    }
}

TEST(UIPixelPerfectCameraTest, SizesTheMainCameraByScreenHeightAndLogsIt) {
    struct Case {
        int ppuScale, pixelsPerUnit;
        const char* line;
        float size;
    };
    // The expected size is the screen height over 2 * ppuScale * pixelsPerUnit: 1280 / (2 * 2 *
    // 32) = 10 and 1280 / (2 * 1 * 16) = 40. The log line carries the same number.
    const Case cases[] = {{2, 32, "######:10", 10}, {1, 16, "######:40", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        skiff::test::ScratchFolder scratch;
        engine::LogCapture log;
        HostApplication application(Screen(scratch, 720, 1280));
        ASSERT_TRUE(application.Launch());
        engine::World& world = application.GetApp().GetWorld();
        engine::Camera* camera = engine::Camera::Main(world);
        ASSERT_NE(camera, nullptr);
        auto& perfect = world.CreateObject("PixelPerfect").AddComponent<UIPixelPerfectCamera>();
        // The fields are set after AddComponent but before the frame runs, and it is during that
        // frame that they take effect.
        perfect.ppuScale = c.ppuScale;
        perfect.pixelsPerUnit = c.pixelsPerUnit;
        application.RunFrames(1);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_FLOAT_EQ(camera->OrthographicSize(), c.size);
    }
}

TEST(UIPixelPerfectCameraTest, ZeroPixelsPerUnitIsRefusedWithALogLine) {
    skiff::test::ScratchFolder scratch;
    engine::LogCapture log;
    HostApplication application(Screen(scratch, 720, 1280));
    ASSERT_TRUE(application.Launch());
    engine::World& world = application.GetApp().GetWorld();
    engine::Camera* camera = engine::Camera::Main(world);
    ASSERT_NE(camera, nullptr);
    // Taken before the component exists, so the last check can show that a refused value leaves
    // the camera exactly as launch set it.
    const float before = camera->OrthographicSize();
    world.CreateObject("PixelPerfect").AddComponent<UIPixelPerfectCamera>().pixelsPerUnit = 0;
    application.RunFrames(1);
    EXPECT_TRUE(log.Contains("needs positive pixelsPerUnit"));
    EXPECT_EQ(camera->OrthographicSize(), before);
}

} // namespace
} // namespace skiff::host
