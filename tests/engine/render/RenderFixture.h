#pragma once
// A small headless screen with one overlay canvas at scale 1 (a design unit is a pixel) and a renderer,
// and helpers to place graphics by pixel rectangles and read the drawn frame back.

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/render/RenderService.h"
#include "engine/ui/Canvas.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace skiff::engine {

class RenderFixture : public ::testing::Test {
public:
    static constexpr Color32 BLACK{0, 0, 0, 255};
    static constexpr Color32 RED{255, 0, 0, 255};
    static constexpr Color32 GREEN{0, 255, 0, 255};
    static constexpr Color32 BLUE{0, 0, 255, 255};
    static constexpr Color32 WHITE{255, 255, 255, 255};

protected:
    static constexpr int WIDTH = 64;
    static constexpr int HEIGHT = 64;

    RenderFixture() {
        harness.GetApp().GetDevice().SetScreenSize(WIDTH, HEIGHT);
        root = &MakeCanvas("Canvas", 0);
    }

    void SetUp() override { ASSERT_TRUE(renderer.StartHeadless()) << "no headless GL ES 3 (Mesa's EGL)"; }

    ScreenObject& MakeCanvas(const std::string& name, int sortingOrder) {
        ScreenObject& object = world.CreateObject(name, nullptr, TransformKind::Rect);
        object.AddComponent<Canvas>().SetSortingOrder(sortingOrder);
        return object;
    }

    // An object under `parent` covering the pixel rectangle (x, y from the bottom-left of the screen,
    // whatever the parent's placement, as long as the parent is a full-screen canvas or placed by this).
    ScreenObject& Place(const std::string& name, ScreenObject& parent, Rect pixels) {
        ScreenObject& object = world.CreateObject(name, &parent, TransformKind::Rect);
        RectTransform& rect = *object.GetRectTransform();
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 0});
        Vector2 origin = ParentOrigin(parent);
        rect.SetAnchoredPosition({pixels.x - origin.x, pixels.y - origin.y});
        rect.SetSizeDelta({pixels.width, pixels.height});
        mOrigins[&object] = {pixels.x, pixels.y};
        return object;
    }

    template <typename G>
    G& AddGraphic(const std::string& name, ScreenObject& parent, Rect pixels, Color color = Color::White()) {
        G& graphic = Place(name, parent, pixels).template AddComponent<G>();
        graphic.SetColor(color);
        return graphic;
    }

    static std::shared_ptr<Texture> SolidTexture(int width, int height, Color32 color) {
        auto texture = std::make_shared<Texture>(width, height, "solid");
        for (Color32& pixel : texture->MutablePixels()) pixel = color;
        texture->Apply();
        return texture;
    }

    std::shared_ptr<Texture> Frame() {
        harness.RunFrames(1);
        auto frame = renderer.CaptureFrame();
        EXPECT_NE(frame, nullptr);
        return frame;
    }

    // Compares one pixel with a per-channel tolerance (software and hardware rasterisers differ a little).
    static void ExpectPixel(const Texture& frame, int x, int y, Color32 expected, int tolerance = 8) {
        Color32 got = frame.GetPixel32(x, y);
        auto near = [&](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
        EXPECT_TRUE(near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b))
            << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
            << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
    }

    skiff::testing::Harness harness;
    World& world = harness.GetWorld();
    RenderService& renderer = RenderService::Of(harness.GetApp());
    ScreenObject* root = nullptr;

private:
    Vector2 ParentOrigin(ScreenObject& parent) const {
        auto found = mOrigins.find(&parent);
        return found == mOrigins.end() ? Vector2{0, 0} : found->second;
    }
    std::map<const ScreenObject*, Vector2> mOrigins;
};

} // namespace skiff::engine
