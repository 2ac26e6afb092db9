// The draw list built from canvases, without a GPU: graphics join earlier batches of the same texture
// only when nothing drawn in between overlaps them, and stencil masks wrap the graphics they clip.
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/render/CanvasDrawListBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

class DrawListTest : public ::testing::Test {
protected:
    DrawListTest() {
        harness.GetApp().GetDevice().SetScreenSize(200, 200);
        canvas = &world.CreateObject("Canvas", nullptr, TransformKind::Rect);
        canvas->AddComponent<Canvas>();
    }

    ScreenObject& Place(const std::string& name, ScreenObject& parent, Rect pixels) {
        ScreenObject& object = world.CreateObject(name, &parent, TransformKind::Rect);
        RectTransform& rect = *object.GetRectTransform();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 0});
        rect.SetAnchoredPosition({pixels.x, pixels.y});
        rect.SetSizeDelta({pixels.width, pixels.height});
        return object;
    }
    void AddRow(float y, float labelX) {
        Place("icon", *canvas, {0, y, 20, 20}).AddComponent<Image>();
        Place("label", *canvas, {labelX, y, 100, 20}).AddComponent<Text>().SetText("label");
    }

    const DrawList& Build() {
        UiSystem::Of(harness.GetApp()).Layout();
        CanvasDrawListBuilder builder(list, 200, 200);
        builder.AddUi(UiSystem::Of(harness.GetApp()));
        builder.Finish();
        return list;
    }

    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* canvas = nullptr;
    DrawList list;
};

TEST_F(DrawListTest, RowsOfIconsAndLabelsTakeOneBatchPerTexture) {
    for (int row = 0; row < 5; ++row) AddRow(static_cast<float>(row) * 30, 25);
    const DrawList& drawn = Build();
    ASSERT_EQ(drawn.batches.size(), 2u);
    EXPECT_EQ(drawn.batches[0].texture.atlas, nullptr);
    EXPECT_NE(drawn.batches[1].texture.atlas, nullptr);
    EXPECT_EQ(drawn.batches[0].indexCount, 5u * 6);
    uint32_t total = 0;
    for (const DrawBatch& batch : drawn.batches) total += batch.indexCount;
    EXPECT_EQ(total, drawn.indices.size());
}

TEST_F(DrawListTest, AGraphicOverAnEarlierLabelDoesNotMoveUnderIt) {
    AddRow(0, 10); // the label overlaps its icon
    // This icon lies on the first label: joining the first icon batch would draw it under the label.
    Place("over", *canvas, {20, 4, 10, 10}).AddComponent<Image>();
    const DrawList& drawn = Build();
    ASSERT_EQ(drawn.batches.size(), 3u);
    EXPECT_EQ(drawn.batches[2].texture.atlas, nullptr);
    EXPECT_EQ(drawn.batches[2].indexCount, 6u);
}

TEST_F(DrawListTest, AStencilMaskPushesBeforeItsChildrenAndPopsAfterThem) {
    ScreenObject& viewport = Place("viewport", *canvas, {0, 0, 100, 100});
    viewport.AddComponent<Image>();
    viewport.AddComponent<Mask>();
    Place("child", viewport, {0, 0, 50, 50}).AddComponent<Image>();
    Place("after", *canvas, {150, 150, 10, 10}).AddComponent<Image>();
    const DrawList& drawn = Build();
    ASSERT_EQ(drawn.batches.size(), 4u);
    EXPECT_EQ(drawn.batches[0].stencil, StencilStep::Push);
    EXPECT_EQ(drawn.batches[0].stencilRef, 1);
    EXPECT_EQ(drawn.batches[1].stencil, StencilStep::Test);
    EXPECT_EQ(drawn.batches[1].stencilRef, 1);
    EXPECT_EQ(drawn.batches[2].stencil, StencilStep::Pop);
    EXPECT_FALSE(drawn.batches[2].colorWrite);
    // What follows the masked tree is not tested against the stencil and does not join the child's batch.
    EXPECT_EQ(drawn.batches[3].stencilRef, 0);
}

} // namespace
} // namespace skiff::engine
