// Outlined text on screen: with the content's "Custom/OutlineEx" shader the glyph keeps its own colour
// and a band of the outline colour, as wide as the outline, appears around it and nowhere else.
#include "ContentShaders.h"
#include "ShaderHost.h"
#include "engine/assets/Shader.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/Text.h"
#include "host/ui/TextEffects.h"

#include <cmath>
#include <vector>

namespace skiff::host {
namespace {

using engine::Color32;

class OutlinePixelTest : public engine::RenderFixture {
protected:
    engine::Text& Letter() {
        auto& text = AddGraphic<engine::Text>("letter", *root, {8, 8, 48, 48}, engine::Color::White());
        text.SetText("H");
        text.SetFontSize(40);
        text.SetAlignment(engine::TextAnchor::MiddleCenter);
        return text;
    }

    static bool IsGlyph(Color32 pixel) { return pixel.r > 200 && pixel.g > 200 && pixel.b > 200; }
    static bool IsOutline(Color32 pixel) { return pixel.r > 200 && pixel.g < 60 && pixel.b < 60; }
    static bool IsBackground(Color32 pixel) { return pixel.r < 30 && pixel.g < 30 && pixel.b < 30; }
};

TEST_F(OutlinePixelTest, TheOutlineIsDrawnInItsColourAroundTheGlyphs) {
    auto shaders = testing::LoadContentShaders({"OutlineEx.shader"});
    ASSERT_NE(shaders, nullptr);
    engine::Text& text = Letter();
    auto plain = Frame();
    ASSERT_NE(plain, nullptr);

    auto& outline = text.GetScreenObject().AddComponent<OutlineEx>();
    outline.OutlineColor = engine::Color{1, 0, 0, 1};
    outline.Setwidth(3);
    auto outlined = Frame();
    ASSERT_NE(outlined, nullptr);

    // Distance from each pixel to the nearest pixel the plain glyph covers.
    std::vector<Color32> glyphPixels;
    std::vector<std::pair<int, int>> covered;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            if (IsGlyph(plain->GetPixel32(x, y))) covered.emplace_back(x, y);
    ASSERT_GT(covered.size(), 40u) << "the plain letter draws nothing";
    auto distanceToGlyph = [&](int x, int y) {
        float best = 1e9f;
        for (auto [gx, gy] : covered) best = std::min(best, std::hypot(float(gx - x), float(gy - y)));
        return best;
    };

    int outlinePixels = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Color32 pixel = outlined->GetPixel32(x, y);
            const float distance = distanceToGlyph(x, y);
            if (distance == 0) {
                EXPECT_TRUE(IsGlyph(pixel)) << "glyph pixel (" << x << ", " << y << ") lost its colour";
            } else if (distance >= 1.5f && distance <= 2.5f) {
                // Well inside the 3-pixel band.
                EXPECT_TRUE(IsOutline(pixel)) << "(" << x << ", " << y << ") at " << distance << " is not outline";
            } else if (distance > 5) {
                EXPECT_TRUE(IsBackground(pixel)) << "(" << x << ", " << y << ") far from the glyph is drawn";
            }
            if (IsOutline(pixel)) ++outlinePixels;
        }
    EXPECT_GT(outlinePixels, 40);
}

TEST_F(OutlinePixelTest, WidthZeroDrawsTheGlyphAlone) {
    auto shaders = testing::LoadContentShaders({"OutlineEx.shader"});
    ASSERT_NE(shaders, nullptr);
    engine::Text& text = Letter();
    auto& outline = text.GetScreenObject().AddComponent<OutlineEx>();
    outline.OutlineColor = engine::Color{1, 0, 0, 1};
    outline.Setwidth(0);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    int glyph = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            EXPECT_FALSE(IsOutline(frame->GetPixel32(x, y))) << "(" << x << ", " << y << ")";
            if (IsGlyph(frame->GetPixel32(x, y))) ++glyph;
        }
    EXPECT_GT(glyph, 40);
}

// In a game the shader is not loaded by anyone beforehand: OutlineEx finds it in the Shaders bundle.
class OutlineHostTest : public testing::ShaderHostTest {};

TEST_F(OutlineHostTest, OutlineExLoadsItsShaderFromTheShadersBundle) {
    ASSERT_EQ(engine::Shader::Find(OutlineEx::SHADER_NAME), nullptr);
    engine::ScreenObject& label = Box("Label", {0, 0}, {600, 600});
    auto& text = label.AddComponent<engine::Text>();
    text.SetText("H");
    text.SetFontSize(400);
    text.SetAlignment(engine::TextAnchor::MiddleCenter);
    text.SetColor(engine::Color::White());
    auto& outline = label.AddComponent<OutlineEx>();
    outline.OutlineColor = engine::Color{1, 0, 0, 1};
    outline.Setwidth(20); // two screen pixels at the root's scale 0.1
    EXPECT_NE(engine::Shader::Find(OutlineEx::SHADER_NAME), nullptr);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    int red = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const Color32 pixel = frame->GetPixel32(x, y);
            if (pixel.r > 200 && pixel.g < 60 && pixel.b < 60) ++red;
        }
    EXPECT_GT(red, 20);
    // A width taken as screen pixels (20 of them) would fill most of the screen.
    EXPECT_LT(red, 1200);
}

} // namespace
} // namespace skiff::host
