// The fog and scratch-card brushes on their writable texture copies: the fog's soft edge, radii that make
// no band or pass the texture, saving and restoring the fog; the scratch card's counted share and its
// single onFinish, driven by presses through the event system; and on screen, an image sharing the
// texture still drawing the original.
#include "host/ui/UITextureBrush.h"

#include "WidgetScene.h"
#include "engine/lua/LuaState.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/Image.h"
#include "host/scripting/bindings/HostBindings.h"
#include "support/ScriptProbe.h"

#include <cmath>

namespace skiff::host {
namespace {

using engine::Color32;
using engine::Vector2;

constexpr Color32 FOG{10, 20, 30, 255};

std::shared_ptr<engine::Sprite> SolidSprite(int width, int height, Color32 color) {
    auto texture = std::make_shared<engine::Texture>(width, height, "shared");
    for (Color32& pixel : texture->MutablePixels()) pixel = color;
    texture->Apply();
    return engine::Sprite::CreateWhole(texture, "shared");
}

// A 100 x 100 fog image at the screen centre over a 100 x 100 texture (a local unit per pixel).
struct FogScene : testing::WidgetScene {
    FogScene() {
        sprite = SolidSprite(100, 100, FOG);
        engine::ScreenObject& object = Box("Fog", nullptr, {0, 0}, {100, 100}, true);
        object.GetComponent<engine::Image>()->SetSprite(sprite);
        fog = &object.AddComponent<UIFogImage>();
        harness.RunFrames(1);
    }
    float Alpha(int x, int y) const { return fog->mTexture->GetPixel(x, y).a; }

    std::shared_ptr<engine::Sprite> sprite;
    UIFogImage* fog = nullptr;
};

TEST(UIFogImageTest, TheBrushClearsInsideTheRadiusAndFadesToTheOuterRadius) {
    FogScene scene;
    scene.fog->Init();
    ASSERT_NE(scene.fog->mTexture, nullptr);
    scene.fog->SetPixel({0, 0}); // pixel (50, 50)
    struct Case {
        int dx, dy;
        float alpha;
    };
    const Case cases[] = {
        {0, 0, 0},
        {14, 0, 0},
        {0, -15, 0},
        {20, 0, 0.2f},
        {27, 5, (std::hypot(27.0f, 5.0f) - 15) / 25}, // about 27.5 from the centre: about half
        {39, 0, 0.96f},
        {-40, 0, 1}, // on the outer radius: a = 1 lowers nothing
        {40, 0, 1},  // the square's upper bound is left out
        {30, 30, 1}, // beyond 40
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(scene.Alpha(50 + c.dx, 50 + c.dy), c.alpha, 1.0f / 255) << c.dx << ", " << c.dy;
        const Color32 pixel = scene.fog->mTexture->GetPixel32(50 + c.dx, 50 + c.dy);
        EXPECT_EQ(pixel.r, FOG.r);
        EXPECT_EQ(pixel.b, FOG.b);
    }
    EXPECT_NEAR(scene.fog->GetPixelAlpha({20, 0}), 0.2f, 1.0f / 255);

    // The brush only lowers alpha: the same stroke again changes nothing and uploads nothing.
    const uint64_t revision = scene.fog->mTexture->Revision();
    scene.fog->SetPixel({0, 0});
    EXPECT_EQ(scene.fog->mTexture->Revision(), revision);

    // The shared texture and the other image showing it keep the fog.
    const auto& shared = scene.sprite->SharedTexture();
    for (const Color32& pixel : shared->Pixels()) ASSERT_EQ(pixel.a, 255);
    EXPECT_NE(scene.fog->mTexture, shared);
}

TEST(UIFogImageTest, RadiiWithoutABandOrBeyondTheTextureAndImagesWithoutASpriteAreSafe) {
    struct Case {
        int radius, alpha;
        float centre, at25; // the alpha left at the centre and 25 pixels from it
    };
    const Case cases[] = {
        {0, 0, 1, 1},                    // no brush at all
        {15, 15, 0, 1},                  // no soft band: cleared inside, nothing fades
        {20, 10, 0, 1},                  // outer inside inner: the square ends at the outer radius
        {5000, 100000, 0, 0},            // far larger than the texture: all of it cleared, the loop bounded by it
        {-5, 30, 5.0f / 35, 30.0f / 35}, // a negative inner radius fades from the centre outwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        FogScene scene;
        scene.fog->radius = c.radius;
        scene.fog->alpha = c.alpha;
        scene.fog->Init();
        scene.fog->SetPixel({0, 0});
        EXPECT_NEAR(scene.Alpha(50, 50), c.centre, 1.0f / 255);
        EXPECT_NEAR(scene.Alpha(75, 50), c.at25, 1.0f / 255);
    }

    testing::WidgetScene bare;
    auto& noSprite = bare.Box("Plain", nullptr, {0, 0}, {50, 50}, true).AddComponent<UIFogImage>();
    noSprite.Init();
    noSprite.SetPixel({0, 0});
    EXPECT_EQ(noSprite.mTexture, nullptr);
    EXPECT_EQ(noSprite.GetPixelAlpha({0, 0}), 0);
    EXPECT_TRUE(noSprite.GetPixels().empty());

    // A zero-size image maps no point to a pixel.
    FogScene flat;
    flat.fog->GetScreenObject().GetRectTransform()->SetSizeDelta({0, 0});
    flat.fog->Init();
    flat.fog->SetPixel({0, 0});
    EXPECT_TRUE(flat.log.Contains("UIFogImage: the image has no size"));
}

TEST(UIFogImageTest, TheFogIsSavedAndRestoredWithItsPixels) {
    FogScene scene;
    scene.fog->Init();
    scene.fog->SetPixel({-20, 10});
    const std::vector<engine::Color> saved = scene.fog->GetPixels();
    ASSERT_EQ(saved.size(), 10000u);
    scene.fog->Init(); // a fresh copy: all fog again
    EXPECT_EQ(scene.Alpha(30, 60), 1);
    scene.fog->SetPixels(saved);
    EXPECT_EQ(scene.Alpha(30, 60), 0);
    EXPECT_EQ(scene.fog->GetPixels(), saved);
    scene.fog->SetPixels(std::vector<engine::Color>(3));
    EXPECT_TRUE(scene.log.Contains("UIFogImage.SetPixels: 3 colours for a texture of 10000 pixels"));
    EXPECT_EQ(scene.fog->GetPixels(), saved);
}

// A 100 x 100 card at the screen centre (screen pixels 310..410, 590..690), with scripts noting its
// calls.
class UIScrapeImageTest : public ::testing::Test, public test::ScriptProbe {
protected:
    UIScrapeImageTest() {
        RegisterHostBindings(lua);
        sprite = SolidSprite(100, 100, FOG);
        engine::ScreenObject& object = scene.Box("Card", nullptr, {0, 0}, {100, 100}, true);
        object.GetComponent<engine::Image>()->SetSprite(sprite);
        card = &object.AddComponent<UIScrapeImage>();
        card->percent = 0.6f;
        Global("card", card);
        Run("calls = {}\n"
            "card.onStart = function() calls[#calls + 1] = 'start' end\n"
            "card.onFinish = function() calls[#calls + 1] = 'finish' end\n");
        scene.harness.RunFrames(1);
    }
    engine::lua::LuaState& ProbedState() override { return lua; }
    using test::ScriptProbe::Run;

    int Alpha(int x, int y) const { return card->mTexture->GetPixel32(x, y).a; }

    testing::WidgetScene scene;
    engine::lua::LuaState lua;
    std::shared_ptr<engine::Sprite> sprite;
    UIScrapeImage* card = nullptr;
};

TEST_F(UIScrapeImageTest, OnFinishComesOnceWhenTheShareOfTheCardIsCleared) {
    ASSERT_NE(card->mTexture, nullptr);
    EXPECT_EQ(card->mTotalPixels, 10000);
    bool finished = false;
    for (int y = 0; y <= 100 && !finished; y += 10)
        for (int x = 0; x <= 100 && !finished; x += 10) {
            const int before = card->mChangePixels;
            card->Scratch(x, y);
            const std::string calls = Calls();
            finished = calls == "finish";
            EXPECT_EQ(finished, card->mChangePixels >= 6000) << calls;
            if (finished) {
                EXPECT_LT(before, 6000);
            }
        }
    ASSERT_TRUE(finished);
    EXPECT_FALSE(card->IsScratching());
    card->Scratch(95, 95);
    EXPECT_EQ(Calls(), "") << "onFinish comes once";
    // The shared texture keeps the whole card.
    for (const Color32& pixel : sprite->SharedTexture()->Pixels()) ASSERT_EQ(pixel.a, 255);
    // Reset restores the card and starts counting again.
    card->Reset();
    EXPECT_EQ(card->mChangePixels, 0);
    EXPECT_EQ(Alpha(50, 50), 255);
    EXPECT_TRUE(card->IsScratching());
}

TEST_F(UIScrapeImageTest, PressesRubAlongThePointerAndAFinishedCardOnlySaysItStarted) {
    using Type = engine::RawInputEvent::Type;
    scene.Drag({360, 640}, {390, 640}, 3); // texture pixels (50, 50) to (80, 50)
    EXPECT_EQ(Calls(), "start");
    EXPECT_EQ(Alpha(50, 50), 0);
    EXPECT_EQ(Alpha(80, 50), 0);
    EXPECT_EQ(Alpha(65, 58), 0);
    EXPECT_EQ(Alpha(10, 90), 255);
    EXPECT_GT(card->mChangePixels, 0);
    EXPECT_FALSE(card->mIsDown);

    card->mChangePixels = 6000; // as good as finished: the next scratch reports it
    card->Scratch(50, 50);
    EXPECT_EQ(Calls(), "finish");
    scene.Push(engine::RawInputEvent::Pointer(Type::PointerDown, {330, 610})); // pixel (20, 20)
    scene.harness.RunFrames(2);
    scene.Push(engine::RawInputEvent::Pointer(Type::PointerUp, {330, 610}));
    scene.harness.RunFrames(1);
    EXPECT_EQ(Calls(), "start");
    EXPECT_EQ(Alpha(20, 20), 255) << "a finished card is not rubbed until Reset";
}

TEST_F(UIScrapeImageTest, PaddingRadiiAndTheShareCapAreKept) {
    Run("local p = card.padding p.left = 20 p.right = 20 p.top = 30 p.bottom = 10 card.padding = p\n"
        "card.percent = 1.5 card:Reset()");
    EXPECT_EQ(card->percent, 1);
    EXPECT_EQ(card->mTotalPixels, 60 * 60);
    EXPECT_EQ(Eval("card.padding.top"), "30");
    EXPECT_EQ(Eval("card.onFinish ~= nil"), "true");
    // A brush centred outside the counted area clears pixels without counting them.
    card->Scratch(5, 50);
    EXPECT_EQ(Alpha(5, 50), 0);
    EXPECT_EQ(card->mChangePixels, 0);
    card->Scratch(20, 30); // on the counted area's corner: counted
    EXPECT_GT(card->mChangePixels, 0);

    struct Case {
        int radius;
        int cleared; // pixels of the 100 x 100 card cleared by one stroke at its centre (the square
                     // around it leaves out its upper bounds)
    };
    for (const Case& c : {Case{0, 0}, Case{1, 3}, Case{100000, 10000}}) {
        card->padding = {};
        card->radius = c.radius;
        card->Reset();
        card->Scratch(50, 50);
        int cleared = 0;
        for (const Color32& pixel : card->mTexture->Pixels()) cleared += pixel.a == 0 ? 1 : 0;
        EXPECT_EQ(cleared, c.cleared) << "radius " << c.radius;
    }
    EXPECT_EQ(Calls(), "finish") << "only the stroke over the whole card reaches the share";
    // A padding wider than the card leaves nothing to count: said once, and no division by zero.
    card->padding = {60, 60, 0, 0};
    card->Reset();
    EXPECT_EQ(card->mTotalPixels, 0);
    EXPECT_TRUE(scene.log.Contains("UIScrapeImage: the padding leaves no area to count"));
    card->Scratch(50, 50);
    EXPECT_EQ(Calls(), "");
}

// On screen: the fog image shows its cleared copy, the image beside it that shares the texture still
// draws the untouched fog.
class TextureBrushPixelTest : public engine::RenderFixture {};

TEST_F(TextureBrushPixelTest, AnImageSharingTheTextureStillDrawsTheOriginal) {
    auto sprite = SolidSprite(32, 32, RED);
    auto& fogged = AddGraphic<engine::Image>("fog", *root, {0, 0, 32, 32});
    fogged.SetSprite(sprite);
    auto& other = AddGraphic<engine::Image>("other", *root, {32, 0, 32, 32});
    other.SetSprite(sprite);
    auto& fog = fogged.GetScreenObject().AddComponent<UIFogImage>();
    fog.radius = 6;
    fog.alpha = 10;
    // The fixture's rectangles have their pivot at the bottom-left: the image's centre is local (16, 16).
    fogged.GetScreenObject().GetRectTransform()->SetPivot({0.5f, 0.5f});
    fogged.GetScreenObject().GetRectTransform()->SetAnchoredPosition({16, 16});
    fog.Init();
    fog.SetPixel({0, 0});
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    ExpectPixel(*frame, 16, 16, BLACK);
    ExpectPixel(*frame, 3, 3, RED);
    ExpectPixel(*frame, 48, 16, RED);
    ExpectPixel(*frame, 40, 20, RED);
}

} // namespace
} // namespace skiff::host
