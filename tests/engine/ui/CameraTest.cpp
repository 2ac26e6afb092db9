// Cameras: world <-> screen projections, the main camera lookup, and screen points on UI rectangles
// through overlay and camera-mode canvases.
#include "engine/ui/Camera.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransformUtility.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>

namespace skiff::engine {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    Camera& MakeCamera(const std::string& name, Vector3 position) {
        ScreenObject& object = world.CreateObject(name);
        object.GetTransform().SetPosition(position);
        return object.AddComponent<Camera>();
    }

    testing::Harness harness;
    World& world = harness.GetWorld();
};

TEST_F(CameraTest, OrthographicCameraMapsUnitsToPixelsByItsSize) {
    // 720 x 1280 screen, half-height 5 units: 128 pixels per unit, the camera's axis at the centre.
    Camera& camera = MakeCamera("Camera", {0, 0, -10});
    camera.SetOrthographic(true);
    ExpectNear(camera.WorldToScreenPoint({1, 2, 0}), {360 + 128, 640 + 256, 10});
    ExpectNear(camera.WorldToScreenPoint({-2.8125f, -5, 3}), {0, 0, 13});
    ExpectNear(camera.ScreenToWorldPoint({360 + 128, 640 + 256, 10}), {1, 2, 0});

    camera.SetOrthographicSize(10);
    ExpectNear(camera.WorldToScreenPoint({1, 2, 0}), {360 + 64, 640 + 128, 10});
    Ray ray = camera.ScreenPointToRay({0, 0});
    ExpectNear(ray.origin, {-5.625f, -10, -10});
    ExpectNear(ray.direction, {0, 0, 1});
}

TEST_F(CameraTest, PerspectiveCameraProjectsThroughItsFieldOfViewAndFollowsItsRotation) {
    Camera& camera = MakeCamera("Camera", {0, 0, 0});
    // A 60-degree view: at distance 10 the top edge of the screen is 10 tan 30 degrees up.
    const float top = 10 * std::tan(30 * DEG_TO_RAD);
    ExpectNear(camera.WorldToScreenPoint({0, 0, 10}), {360, 640, 10});
    ExpectNear(camera.WorldToScreenPoint({0, top, 10}), {360, 1280, 10});
    ExpectNear(camera.WorldToScreenPoint({0, top * 2, 20}), {360, 1280, 20});
    ExpectNear(camera.ScreenToWorldPoint({360, 1280, 10}), {0, top, 10});
    ExpectNear(camera.ScreenToWorldPoint(camera.WorldToScreenPoint({3, -4, 25})), {3, -4, 25});
    // A point in the camera's own plane does not divide by zero.
    EXPECT_TRUE(std::isfinite(camera.WorldToScreenPoint({5, 5, 0}).x));

    // Turned a quarter round about y, the camera looks along +x.
    camera.GetTransform().SetEulerAngles({0, 90, 0});
    ExpectNear(camera.WorldToScreenPoint({10, 0, 0}), {360, 640, 10});
    ExpectNear(camera.ScreenPointToRay({360, 640}).direction, {1, 0, 0});
}

TEST_F(CameraTest, MainIsTheTaggedCameraElseTheFirstEnabledOne) {
    EXPECT_EQ(Camera::Main(world), nullptr);
    Camera& first = MakeCamera("First", {});
    Camera& tagged = MakeCamera("Tagged", {});
    EXPECT_EQ(Camera::Main(world), &first);
    tagged.GetScreenObject().SetTag("MainCamera");
    EXPECT_EQ(Camera::Main(world), &tagged);
    tagged.SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), &first);
    first.GetScreenObject().SetActive(false);
    EXPECT_EQ(Camera::Main(world), nullptr);
    tagged.SetEnabled(true);
    world.DestroyImmediate(tagged.GetScreenObject());
    EXPECT_EQ(Camera::Main(world), nullptr);
}

class CanvasCameraTest : public CameraTest {
protected:
    // A 1536 x 2048 screen with the 720 x 1280 design matched on width (2.1333 pixels per unit), and a
    // 100 x 50 button whose lower-left corner sits at (10, 20) design units from the canvas's corner.
    void SetUp() override {
        harness.GetApp().GetDevice().SetScreenSize(1536, 2048);
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root->SetActive(false);
        canvas = &root->AddComponent<Canvas>();
        auto& scaler = root->AddComponent<CanvasScaler>();
        scaler.SetUiScaleMode(CanvasScaler::UiScaleMode::ScaleWithScreenSize);
        scaler.SetReferenceResolution({720, 1280});
        root->SetActive(true);
        button = world.CreateObject("Button", root, TransformKind::Rect).GetRectTransform();
        button->SetAnchorMin({0, 0});
        button->SetAnchorMax({0, 0});
        button->SetPivot({0, 0});
        button->SetAnchoredPosition({10, 20});
        button->SetSizeDelta({100, 50});
    }

    // Screen pixels of a point given in design units from the canvas's lower-left corner.
    static Vector2 Pixel(Vector2 design) { return design * (1536.0f / 720); }

    // The button's local point under a design position, and the design position of its top-right corner
    // seen back on the screen, through `camera`.
    void ExpectConsistentMapping(const Camera* camera) {
        Vector2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*button, Pixel({60, 45}), camera, local));
        EXPECT_NEAR(local.x, 50, 0.01f);
        EXPECT_NEAR(local.y, 25, 0.01f);
        EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*button, Pixel({109, 69}), camera));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*button, Pixel({111, 45}), camera));
        const Vector2 corner = RectTransformUtility::WorldToScreenPoint(camera, button->GetWorldCorners()[2]);
        EXPECT_NEAR(corner.x, Pixel({110, 70}).x, 0.05f);
        EXPECT_NEAR(corner.y, Pixel({110, 70}).y, 0.05f);
    }

    ScreenObject* root = nullptr;
    Canvas* canvas = nullptr;
    RectTransform* button = nullptr;
};

TEST_F(CanvasCameraTest, OverlayCanvasPointsAreScreenPixelsOverTheScale) {
    ExpectConsistentMapping(nullptr);
    Vector3 world;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*button, {300, 400}, nullptr, world));
    ExpectNear(world, {300, 400, 0});
}

TEST_F(CanvasCameraTest, CameraModeCanvasFillsTheViewOfAnOrthographicOrPerspectiveCamera) {
    for (bool orthographic : {true, false}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Camera& camera = MakeCamera(orthographic ? "Ortho" : "Perspective", {3, -2, -10});
        camera.SetOrthographic(orthographic);
        canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas->SetWorldCamera(&camera);
        canvas->SetPlaneDistance(50);
        harness.RunFrames(1);

        auto corners = root->GetRectTransform()->GetWorldCorners();
        const Vector3 lowerLeft = camera.WorldToScreenPoint(corners[0]);
        const Vector3 upperRight = camera.WorldToScreenPoint(corners[2]);
        ExpectNear(lowerLeft, {0, 0, 50}, 0.05f);
        ExpectNear(upperRight, {1536, 2048, 50}, 0.05f);
        ExpectConsistentMapping(&camera);
        world.DestroyImmediate(camera.GetScreenObject());
    }
}

TEST_F(CanvasCameraTest, ARectangleSeenEdgeOnOrBehindTheCameraHasNoPoint) {
    Vector2 local{7, 7};
    button->SetLocalEulerAngles({0, 90, 0});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*button, {100, 100}, nullptr, local));
    EXPECT_EQ(local, (Vector2{7, 7}));

    button->SetLocalEulerAngles({0, 0, 0});
    Camera& camera = MakeCamera("Camera", {0, 0, 10});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*button, {100, 100}, &camera, local));
}

} // namespace
} // namespace skiff::engine
