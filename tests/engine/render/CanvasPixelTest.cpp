// Frames drawn headless on Mesa and read back: images (simple, sliced, filled), text, the order of
// overlapping canvases, masks, textures over the size limit and screenshots.
#include "RenderFixture.h"

#include "engine/assets/ImageCodec.h"
#include "engine/io/Log.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "support/ScratchFolder.h"

#include <fstream>

namespace skiff::engine {
namespace {

using CanvasPixelTest = RenderFixture;

// The probes split the two 16-pixel squares into zones: x 8 to 15 is red alone, 16 to 23 is the
// overlap and 24 to 31 is blue alone. At half alpha the overlap gives 0.5 red plus 0.5 blue, about
// (128, 0, 128), and blue over the black clear colour gives (0, 0, 128). ExpectPixel ignores alpha
// and allows 8 steps per channel.
TEST_F(CanvasPixelTest, ImagesDrawTheirColourOverTheClearedScreen) {
    AddGraphic<Image>("red", *root, {8, 8, 16, 16}, Color{1, 0, 0, 1});
    // Half-transparent blue over the red's right half blends.
    AddGraphic<Image>("blue", *root, {16, 8, 16, 16}, Color{0, 0, 1, 0.5f});
    auto frame = Frame();
    ExpectPixel(*frame, 10, 12, RED);
    ExpectPixel(*frame, 20, 12, Color32{128, 0, 128, 255});
    ExpectPixel(*frame, 28, 12, Color32{0, 0, 128, 255});
    ExpectPixel(*frame, 4, 4, BLACK);
    ExpectPixel(*frame, 40, 40, BLACK);
}

TEST_F(CanvasPixelTest, SlicedAndFilledImagesFollowTheSprite) {
    // An 8 x 8 sprite: a 2-pixel blue frame around green.
    auto texture = std::make_shared<Texture>(8, 8, "framed");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) texture->SetPixel32(x, y, (x < 2 || y < 2 || x > 5 || y > 5) ? BLUE : GREEN);
    texture->Apply();
    SpriteShape shape;
    shape.rect = {0, 0, 8, 8};
    // The border must match the painted frame: texels 0, 1, 6 and 7 on each axis are blue, which
    // leaves a 4 x 4 green middle.
    shape.border = {2, 2, 2, 2};
    auto sprite = Sprite::Create(texture, shape, "framed");
    // Stops the test here on failure, because the sprite's value is read several times below.
    ASSERT_TRUE(sprite.Ok()) << sprite.ErrorText();

    Image& sliced = AddGraphic<Image>("sliced", *root, {0, 0, 32, 32});
    sliced.SetSprite(sprite.Value());
    sliced.SetType(Image::Type::Sliced);
    Image& hollow = AddGraphic<Image>("hollow", *root, {32, 0, 32, 32});
    hollow.SetSprite(sprite.Value());
    hollow.SetType(Image::Type::Sliced);
    // Without its centre, only the 2-pixel frame of this image is drawn, so the black screen shows
    // at (48, 16).
    hollow.SetFillCenter(false);
    Image& filled = AddGraphic<Image>("filled", *root, {0, 40, 64, 16});
    filled.SetSprite(Sprite::CreateWhole(SolidTexture(4, 4, RED)));
    filled.SetType(Image::Type::Filled);
    filled.SetFillMethod(Image::FillMethod::Horizontal);
    // A quarter of 64 pixels is 16, so columns 0 to 15 are red. The probes at x = 14 and x = 18
    // stand on either side of that edge.
    filled.SetFillAmount(0.25f);

    auto frame = Frame();
    // The borders keep their 2 pixels however large the image; the middle stretches.
    ExpectPixel(*frame, 0, 0, BLUE);
    ExpectPixel(*frame, 0, 16, BLUE);
    ExpectPixel(*frame, 16, 31, BLUE);
    ExpectPixel(*frame, 16, 16, GREEN);
    ExpectPixel(*frame, 8, 8, GREEN);
    ExpectPixel(*frame, 33, 16, BLUE);
    ExpectPixel(*frame, 48, 16, BLACK);
    // A quarter from the left.
    ExpectPixel(*frame, 4, 48, RED);
    ExpectPixel(*frame, 14, 48, RED);
    ExpectPixel(*frame, 18, 48, BLACK);
    ExpectPixel(*frame, 60, 48, BLACK);
}

TEST_F(CanvasPixelTest, TextLightsPixelsInItsColourInsideItsRectangleOnly) {
    Text& text = AddGraphic<Text>("label", *root, {4, 20, 56, 30}, Color{1, 0, 0, 1});
    text.SetText("HH");
    text.SetFontSize(24);
    auto frame = Frame();
    // Each counter has its own threshold, because glyph edges are antialiased and their exact
    // shades vary between rasterisers.
    int lit = 0, outside = 0, offColour = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            Color32 pixel = frame->GetPixel32(x, y);
            // Pixels less than half red count as background, so a faint edge pixel cannot fail the
            // position or colour checks.
            if (pixel.r < 128) continue;
            // The label's rectangle {4, 20, 56, 30} as half-open ranges: x from 4 up to 60, y from
            // 20 up to 50.
            bool inside = x >= 4 && x < 60 && y >= 20 && y < 50;
            if (!inside) ++outside;
            if (pixel.g > 16 || pixel.b > 16) ++offColour;
            // Only nearly full red counts as lit. Edge pixels from 128 to 240 still go through the
            // two checks above but do not help reach the minimum.
            if (pixel.r > 240) ++lit;
        }
    }
    // Two capital H's at 24 pixels have solid stems several pixels wide and tall.
    EXPECT_GT(lit, 60);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(offColour, 0);
    // The glyphs' top lies below the rectangle's top edge and the bottom-left stem starts near its left.
    ExpectPixel(*frame, 2, 30, BLACK);
}

// One pair of overlapping canvases. The expected colour is read at the screen's centre, which both
// images cover.
struct CanvasOrderCase {
    const char* name;
    int firstOrder;  // the red canvas, made first
    int secondOrder; // the green canvas, made second
    bool secondSeenThroughCamera;
    Color32 expected;
};

// The leading colons matter: inside skiff, a plain testing:: finds skiff::testing, which holds the
// harness, and not GoogleTest.
class CanvasOrderTest : public RenderFixture, public ::testing::WithParamInterface<CanvasOrderCase> {};

TEST_P(CanvasOrderTest, OverlappingCanvasesDrawBackToFront) {
    const CanvasOrderCase& c = GetParam();
    // The fixture made this canvas with order 0, so the case's order is set here before any frame
    // is drawn.
    root->GetComponent<Canvas>()->SetSortingOrder(c.firstOrder);
    AddGraphic<Image>("red", *root, {0, 0, 64, 64}, Color{1, 0, 0, 1});
    ScreenObject& second = MakeCanvas("Second", c.secondOrder);
    if (c.secondSeenThroughCamera) {
        ScreenObject& cameraObject = world.CreateObject("Camera");
        Camera& camera = cameraObject.AddComponent<Camera>();
        camera.SetOrthographic(true);
        Canvas& canvas = *second.GetComponent<Canvas>();
        canvas.SetRenderMode(RenderMode::ScreenSpaceCamera);
        canvas.SetWorldCamera(&camera);
    }
    AddGraphic<Image>("green", second, {16, 16, 32, 32}, Color{0, 1, 0, 1});
    auto frame = Frame();
    ExpectPixel(*frame, 32, 32, c.expected);
    // The green square covers 16 to 47 on both axes, so this corner is red in each case, which
    // shows that the red canvas is drawn even when it lies underneath.
    ExpectPixel(*frame, 4, 4, RED);
}

// The equal-order case falls back to the order of creation. In the camera case, order 10 still
// loses to the overlay's order 0, so the render mode is decided before the sorting order. The
// lambda turns each name into part of the test's name, so names must be unique and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasOrderTest,
    ::testing::Values(CanvasOrderCase{"HigherOrderOnTop", 0, 1, false, RenderFixture::GREEN},
                      CanvasOrderCase{"LowerOrderUnder", 1, 0, false, RenderFixture::RED},
                      CanvasOrderCase{"EqualOrderLaterInHierarchyOnTop", 0, 0, false, RenderFixture::GREEN},
                      CanvasOrderCase{"CameraCanvasUnderOverlayWhateverItsOrder", 0, 10, true, RenderFixture::RED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CanvasPixelTest, ChildrenAndLaterSiblingsDrawOverEarlierGraphics) {
    // Place is used directly because the object itself is needed as a parent, while AddGraphic
    // returns only the graphic.
    ScreenObject& parent = Place("parent", *root, {0, 0, 40, 40});
    parent.AddComponent<Image>().SetColor(Color{1, 0, 0, 1});
    AddGraphic<Image>("child", parent, {10, 10, 10, 10}, Color{0, 1, 0, 1});
    AddGraphic<Image>("sibling", *root, {15, 15, 10, 10}, Color{0, 0, 1, 1});
    auto frame = Frame();
    ExpectPixel(*frame, 5, 5, RED);
    ExpectPixel(*frame, 12, 12, GREEN);
    // All three rectangles cover (18, 18): parent 0 to 39, child 10 to 19, sibling 15 to 24. Blue
    // there means the later sibling is drawn after the parent's whole subtree.
    ExpectPixel(*frame, 18, 18, BLUE);
}

// Stencil clips to an image that stays hidden, StencilShown also draws that image, and Rectangle
// clips with RectMask2D and needs no image.
enum class MaskKind { Stencil, StencilShown, Rectangle };

class MaskTest : public RenderFixture, public ::testing::WithParamInterface<MaskKind> {};

TEST_P(MaskTest, AMaskClipsItsChildrenButNotWhatComesAfter) {
    MaskKind kind = GetParam();
    ScreenObject& viewport = Place("viewport", *root, {16, 16, 16, 16});
    if (kind == MaskKind::Rectangle) {
        viewport.AddComponent<RectMask2D>();
    } else {
        // The image gives the stencil mask its shape, and its blue shows up only when the mask
        // graphic is shown.
        viewport.AddComponent<Image>().SetColor(Color{0, 0, 1, 1});
        viewport.AddComponent<Mask>().SetShowMaskGraphic(kind == MaskKind::StencilShown);
    }
    // The content is larger than the viewport; a grandchild checks that the clip reaches down.
    ScreenObject& content = Place("content", viewport, {0, 0, 64, 64});
    content.AddComponent<Image>().SetColor(Color{1, 0, 0, 0.5f});
    AddGraphic<Image>("item", content, {20, 20, 30, 30}, Color{1, 0, 0, 1});
    AddGraphic<Image>("after", *root, {40, 40, 10, 10}, Color{0, 1, 0, 1});

    auto frame = Frame();
    // At (18, 18) only the half-transparent content covers the viewport, since the item starts at
    // 20. It blends with the blue mask image when that is shown, and otherwise with black.
    Color32 underContent = kind == MaskKind::StencilShown ? Color32{128, 0, 128, 255} : Color32{128, 0, 0, 255};
    ExpectPixel(*frame, 18, 18, underContent);
    ExpectPixel(*frame, 24, 24, RED);
    // This point and the next lie inside the item, which spans 20 to 49, but outside the viewport,
    // which ends at 31. An unclipped grandchild would turn them red.
    ExpectPixel(*frame, 40, 24, BLACK);
    ExpectPixel(*frame, 24, 36, BLACK);
    ExpectPixel(*frame, 8, 8, BLACK);
    ExpectPixel(*frame, 44, 44, GREEN);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MaskTest,
                         ::testing::Values(MaskKind::Stencil, MaskKind::StencilShown, MaskKind::Rectangle));

TEST_F(CanvasPixelTest, NestedMasksClipToBothShapes) {
    ScreenObject& outer = Place("outer", *root, {0, 0, 32, 64});
    outer.AddComponent<Image>();
    outer.AddComponent<Mask>().SetShowMaskGraphic(false);
    ScreenObject& inner = Place("inner", outer, {0, 0, 64, 32});
    inner.AddComponent<Image>();
    inner.AddComponent<Mask>().SetShowMaskGraphic(false);
    AddGraphic<Image>("content", inner, {0, 0, 64, 64}, Color{1, 0, 0, 1});
    auto frame = Frame();
    ExpectPixel(*frame, 16, 16, RED);
    // The outer mask keeps x below 32 and the inner one y below 32. This point is inside the inner
    // mask only and the next inside the outer only, so a mask that replaced the other instead of
    // narrowing it would light one of them.
    ExpectPixel(*frame, 48, 16, BLACK);
    ExpectPixel(*frame, 16, 48, BLACK);
}

TEST_F(CanvasPixelTest, ATextureOverTheSizeLimitIsDrawnScaledDownWithOneWarning) {
    // Set before the first frame, so the 64-pixel-wide texture is already over the limit when it
    // is first drawn.
    renderer.SetMaxTextureSize(16);
    auto texture = std::make_shared<Texture>(64, 8, "wide");
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 64; ++x) texture->SetPixel32(x, y, x < 32 ? RED : BLUE);
    texture->Apply();
    RawImage& image = AddGraphic<RawImage>("wide", *root, {0, 0, 64, 16});
    image.SetTexture(texture);
    LogCapture log;
    auto frame = Frame();
    // Two more frames give a repeated warning the chance to appear, since the count below must
    // stay at one after three frames.
    harness.RunFrames(2);
    // Both probes stay far from the colour change at x = 32, where scaling down may mix red and
    // blue.
    ExpectPixel(*frame, 8, 8, RED);
    ExpectPixel(*frame, 56, 8, BLUE);
    int warnings = 0;
    for (const auto& line : log.Lines())
        if (line.message.find("texture 'wide' is 64x8") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
}

TEST_F(CanvasPixelTest, ScreenshotsAreWrittenAsPngOrRefusedWithTheReason) {
    AddGraphic<Image>("red", *root, {0, 0, 32, 64}, Color{1, 0, 0, 1});
    // A screenshot needs a drawn frame; without one, SaveScreenshot fails.
    harness.RunFrames(1);
    test::ScratchFolder scratch;
    auto written = renderer.SaveScreenshot(scratch / "shot.png");
    ASSERT_TRUE(written.Ok()) << written.ErrorText();
    std::ifstream in(scratch / "shot.png", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = Texture::Decode(bytes);
    ASSERT_TRUE(decoded.Ok()) << decoded.ErrorText();
    EXPECT_EQ(decoded.Value()->Width(), WIDTH);
    ExpectPixel(*decoded.Value(), 8, 60, RED);
    ExpectPixel(*decoded.Value(), 56, 4, BLACK);

    auto refused = renderer.SaveScreenshot(scratch / "no-such-folder" / "shot.png");
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.ErrorText().find("no-such-folder/shot.png"), std::string::npos) << refused.ErrorText();
    // A refused save must not create the missing folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(scratch / "no-such-folder"));
}

// Uses the bare harness instead of the fixture, whose SetUp would start the headless renderer. The
// frame runs with no GL surface, so there is nothing to capture or save.
TEST(RenderServiceWithoutGl, NothingIsCapturedBeforeAFrameIsDrawn) {
    testing::Harness harness;
    RenderService& renderer = RenderService::Of(harness.GetApp());
    harness.RunFrames(1);
    EXPECT_EQ(renderer.CaptureFrame(), nullptr);
    EXPECT_FALSE(renderer.SaveScreenshot("unused.png").Ok());
}

} // namespace
} // namespace skiff::engine
