// Graphic raycasts: which graphics a screen point hits and in what order (topmost first).
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

class Panel : public Graphic {
    SKIFF_COMPONENT(Panel)
};

// Accepts only points on the left half of the screen, as an alpha test would reject clear pixels.
class LeftHalf : public Graphic {
    SKIFF_COMPONENT(LeftHalf)
public:
    bool Raycast(Vector2 screenPoint, Camera*) const override { return screenPoint.x < 360; }
};

class RaycastTest : public ::testing::Test {
protected:
    RaycastTest() {
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root->AddComponent<Canvas>();
        raycaster = &root->AddComponent<GraphicRaycaster>();
    }

    // A rectangle centred at (x, y) pixels from the screen centre (the 720 x 1280 canvas at scale 1).
    template <typename G = Panel>
    G& Add(const std::string& name, ScreenObject* parent, Vector2 centre, Vector2 size) {
        ScreenObject& object = world.CreateObject(name, parent != nullptr ? parent : root, TransformKind::Rect);
        object.GetRectTransform()->SetAnchoredPosition(centre);
        object.GetRectTransform()->SetSizeDelta(size);
        return object.AddComponent<G>();
    }

    static std::vector<std::string> Names(const std::vector<Graphic*>& hits) {
        std::vector<std::string> names;
        for (Graphic* hit : hits) names.push_back(hit->GetScreenObject().Name());
        return names;
    }

    std::vector<std::string> HitsAt(Vector2 screen) { return Names(raycaster->Raycast(screen)); }

    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* root = nullptr;
    GraphicRaycaster* raycaster = nullptr;
};

using List = std::vector<std::string>;

TEST_F(RaycastTest, HitsActiveRaycastTargetsUnderThePointTopmostFirst) {
    Add("Back", nullptr, {0, 0}, {720, 1280});
    Panel& button = Add("Button", nullptr, {0, 0}, {200, 100});
    Add("Label", &button.GetScreenObject(), {0, 0}, {150, 40});
    Add("Decoration", nullptr, {0, 0}, {50, 50}).SetRaycastTarget(false);
    Add("Hidden", nullptr, {0, 0}, {50, 50}).GetScreenObject().SetActive(false);
    Add("Disabled", nullptr, {0, 0}, {50, 50}).SetEnabled(false);
    Add<LeftHalf>("LeftOnly", nullptr, {0, 0}, {720, 1280});

    EXPECT_EQ(HitsAt({350, 640}), (List{"LeftOnly", "Label", "Button", "Back"}));
    EXPECT_EQ(HitsAt({370, 640}), (List{"Label", "Button", "Back"}));
    // Inside the button but outside its label; then the button's lower-left corner (edges: lower in).
    EXPECT_EQ(HitsAt({450, 660}), (List{"Button", "Back"}));
    EXPECT_EQ(HitsAt({260, 590}), (List{"LeftOnly", "Button", "Back"}));
    EXPECT_EQ(HitsAt({460, 690}), (List{"Back"}));
    EXPECT_EQ(HitsAt({-1, 640}), List{});

    // Later siblings draw on top; moving one changes the order at once.
    button.GetTransform().SetAsFirstSibling();
    EXPECT_EQ(HitsAt({370, 640}), (List{"Back", "Label", "Button"}));

    raycaster->SetEnabled(false);
    EXPECT_EQ(HitsAt({370, 640}), List{});
}

TEST_F(RaycastTest, CanvasSortingOrderComesBeforeHierarchyOrder) {
    // An overriding canvas placed first in the hierarchy, but sorting above the root.
    ScreenObject& popup = world.CreateObject("Popup", root, TransformKind::Rect);
    Canvas& popupCanvas = popup.AddComponent<Canvas>();
    popupCanvas.SetOverrideSorting(true);
    popupCanvas.SetSortingOrder(10);
    Add("Window", &popup, {0, 0}, {300, 300});
    // A nested canvas without override draws with the root, in hierarchy order.
    ScreenObject& inline_ = world.CreateObject("Inline", root, TransformKind::Rect);
    inline_.AddComponent<Canvas>().SetSortingOrder(50);
    Add("InlineBox", &inline_, {0, 0}, {300, 300});
    Add("Later", nullptr, {0, 0}, {300, 300});

    EXPECT_EQ(HitsAt({360, 640}), (List{"Window", "Later", "InlineBox"}));
    popupCanvas.SetSortingOrder(-1);
    EXPECT_EQ(HitsAt({360, 640}), (List{"Later", "InlineBox", "Window"}));

    // A nested canvas with its own raycaster answers for itself; merging every raycaster restores the
    // full order.
    popupCanvas.SetSortingOrder(10);
    popup.AddComponent<GraphicRaycaster>();
    EXPECT_EQ(HitsAt({360, 640}), (List{"Later", "InlineBox"}));
    EXPECT_EQ(Names(popup.GetComponent<GraphicRaycaster>()->Raycast({360, 640})), (List{"Window"}));
    EXPECT_EQ(Names(GraphicRaycaster::RaycastAll(world, {360, 640})), (List{"Window", "Later", "InlineBox"}));
}

TEST_F(RaycastTest, ReversedGraphicsAreSkippedUnlessAsked) {
    Panel& turned = Add("Turned", nullptr, {0, 0}, {200, 200});
    turned.GetTransform().SetLocalEulerAngles({0, 180, 0});
    Panel& tilted = Add("Tilted", nullptr, {0, 0}, {200, 200});
    tilted.GetTransform().SetLocalEulerAngles({60, 0, 0});
    EXPECT_EQ(HitsAt({360, 640}), (List{"Tilted"}));
    raycaster->SetIgnoreReversedGraphics(false);
    EXPECT_EQ(HitsAt({360, 640}), (List{"Tilted", "Turned"}));
}

TEST_F(RaycastTest, ScaledAndCameraModeCanvasesHitWhereTheGraphicsAreOnScreen) {
    harness.GetApp().GetDevice().SetScreenSize(1080, 1920);
    auto& scaler = root->AddComponent<CanvasScaler>();
    scaler.SetUiScaleMode(CanvasScaler::UiScaleMode::ScaleWithScreenSize);
    scaler.SetReferenceResolution({720, 1280});
    // 100 x 100 design units, 200 units right of the centre: pixels 765..915 across at scale 1.5.
    Add("Button", nullptr, {200, 0}, {100, 100});
    harness.RunFrames(1);
    EXPECT_EQ(HitsAt({770, 960}), (List{"Button"}));
    EXPECT_EQ(HitsAt({760, 960}), List{});

    ScreenObject& cameraObject = world.CreateObject("Camera");
    cameraObject.GetTransform().SetPosition({40, 40, -20});
    Camera& camera = cameraObject.AddComponent<Camera>();
    Canvas& canvas = *root->GetComponent<Canvas>();
    canvas.SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas.SetWorldCamera(&camera);
    harness.RunFrames(1);
    EXPECT_EQ(raycaster->EventCamera(), &camera);
    EXPECT_EQ(HitsAt({770, 960}), (List{"Button"}));
    EXPECT_EQ(HitsAt({760, 960}), List{});
}

// What a mask hides cannot be touched: an item a viewport has clipped away is no target, under either mask.
TEST_F(RaycastTest, PointsAMaskHidesDoNotHitTheGraphicsBelowIt) {
    // A 200 x 100 viewport at the centre of the screen holding a list item that reaches 100 px beyond its
    // top edge, under a rectangle mask; and the same under a stencil mask.
    Panel& clipped = Add("Clipped", nullptr, {-200, 0}, {200, 100});
    clipped.GetScreenObject().AddComponent<RectMask2D>();
    Add("ClippedItem", &clipped.GetScreenObject(), {0, 50}, {100, 200});
    Panel& stencil = Add("Stencil", nullptr, {200, 0}, {200, 100});
    stencil.GetScreenObject().AddComponent<Mask>();
    Add("StencilItem", &stencil.GetScreenObject(), {0, 50}, {100, 200});

    EXPECT_EQ(HitsAt({160, 660}), (List{"ClippedItem", "Clipped"}));
    EXPECT_EQ(HitsAt({160, 720}), List{}) << "inside the item, above the viewport";
    EXPECT_EQ(HitsAt({560, 660}), (List{"StencilItem", "Stencil"}));
    EXPECT_EQ(HitsAt({560, 720}), List{}) << "inside the item, above the viewport";

    // A mask that is off clips nothing.
    clipped.GetScreenObject().GetComponent<RectMask2D>()->SetEnabled(false);
    EXPECT_EQ(HitsAt({160, 720}), (List{"ClippedItem"}));
}

} // namespace
} // namespace skiff::engine
