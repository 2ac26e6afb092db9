// Rectangle layout against hand-worked numbers.
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// One parent of fixed size gets a child for each row of the table. The expected numbers depend on
// the parent's rectangle and the row alone, so the children do not affect each other.
TEST(RectTransformLayout, PlacesRectanglesByAnchorsPivotAndOffsets) {
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject& root = world.CreateObject("Root", nullptr, TransformKind::Rect);
    RectTransform& parent = *root.GetRectTransform();
    parent.SetSizeDelta({720, 1280}); // pivot at the centre: rect (-360, -640, 720, 1280)

    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect rect;             // local rectangle
        Vector2 localPosition; // pivot in the parent's space
        Vector2 offsetMin, offsetMax;
    };
    // The third row, worked through: the anchor (0, 1) is the parent's corner (-360, 640), and
    // adding (10, -10) puts the pivot at (-350, 630). A pivot of (0, 1) in a 200 x 100 box makes
    // the rectangle start at (0, -100). The minimum offset is (10, -10) - (0, 100) = (10, -110),
    // and adding the size gives the maximum (210, -10).
    const Case cases[] = {
        {"centred box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {-50, -25, 100, 50},
         {0, 0},
         {-50, -25},
         {50, 25}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -40},
         {-350, -620, 700, 1240},
         {0, 0},
         {10, 20},
         {-10, -20}},
        {"top-left corner, pivot top-left",
         {0, 1},
         {0, 1},
         {0, 1},
         {10, -10},
         {200, 100},
         {0, -100, 200, 100},
         {-350, 630},
         {10, -110},
         {210, -10}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 60}, {-360, 0, 720, 60}, {0, -610}, {0, 30}, {0, 90}},
    };
    for (const Case& c : cases) {
        // With the anchors apart, the size delta is added to the stretched span. The second row
        // gives 720 - 20 = 700 by 1280 - 40 = 1240, that is margins of 10 at the sides and 20
        // above and below.
        ScreenObject& child = world.CreateObject(c.what, &root, TransformKind::Rect);
        RectTransform& rect = *child.GetRectTransform();
        rect.SetAnchorMin(c.anchorMin);
        rect.SetAnchorMax(c.anchorMax);
        rect.SetPivot(c.pivot);
        rect.SetAnchoredPosition(c.anchoredPosition);
        rect.SetSizeDelta(c.sizeDelta);
        EXPECT_EQ(rect.GetRect(), c.rect) << c.what;
        EXPECT_EQ(rect.LocalPosition().XY(), c.localPosition) << c.what;
        EXPECT_EQ(rect.OffsetMin(), c.offsetMin) << c.what;
        EXPECT_EQ(rect.OffsetMax(), c.offsetMax) << c.what;
    }
}

TEST(RectTransformLayout, OffsetsAndSizeFollowTheParentAndWorldCornersIncludeScale) {
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject& root = world.CreateObject("Root", nullptr, TransformKind::Rect);
    RectTransform& parent = *root.GetRectTransform();
    parent.SetSizeDelta({400, 200});
    ScreenObject& child = world.CreateObject("Child", &root, TransformKind::Rect);
    RectTransform& rect = *child.GetRectTransform();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({10, 20});
    rect.SetOffsetMax({-30, -40});
    // Margins of 10 left and 30 right leave 400 - 40 = 360; 20 below and 40 above leave 200 - 60 =
    // 140. The rectangle is measured from the pivot at its centre, hence -180 and -70.
    EXPECT_EQ(rect.GetRect(), (Rect{-180, -70, 360, 140}));
    // The margins are uneven, so the centre moves by half their difference: (10 - 30) / 2 = -10
    // and (20 - 40) / 2 = -10.
    EXPECT_EQ(rect.LocalPosition().XY(), (Vector2{-10, -10}));

    parent.SetSizeDelta({800, 200}); // the stretched child follows its parent
    // The margins stay at 40 in total, so the width becomes 800 - 40 = 760.
    EXPECT_EQ(rect.GetRect().width, 760);

    // Axis 0 is the width. The anchors stay stretched, so the size delta has to make up the
    // difference from the parent: 100 - 800 = -700.
    rect.SetSizeWithCurrentAnchors(0, 100);
    EXPECT_EQ(rect.GetRect().width, 100);

    root.GetTransform().SetLocalScale({2, 2, 1});
    root.GetTransform().SetLocalPosition({5, 0, 0});
    auto corners = rect.GetWorldCorners();
    // bottom-left: (pivot x -10 + rect x -50) * 2 + 5 = -115; (-10 - 70) * 2 = -160
    EXPECT_NEAR(corners[0].x, -115, 1e-4);
    EXPECT_NEAR(corners[0].y, -160, 1e-4);
    // Corner 2 is the top right, opposite corner 0: (-10 + 50) * 2 + 5 = 85 and (-10 + 70) * 2 =
    // 120.
    EXPECT_NEAR(corners[2].x, 85, 1e-4);
    EXPECT_NEAR(corners[2].y, 120, 1e-4);

    rect.SetLocalPosition({0, 0, 3});
    // Setting the local position works back to the anchored one. With centred pivots and full
    // stretch the anchors' reference point is the parent's centre, so local (0, 0) is anchored (0,
    // 0), while z is kept apart.
    EXPECT_EQ(rect.AnchoredPosition(), (Vector2{0, 0}));
    EXPECT_EQ(rect.LocalPosition().z, 3);
}

} // namespace
} // namespace skiff::engine
