// One drawn frame per kind of animation at a known time, read back from the headless renderer: a sheet
// column of UIImageAnimation, a sprite of UISpriteAnimation, a posed skeleton's quads, and a particle that
// has travelled for a second.
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderFixture.h"
#include "engine/skeleton/SkeletonFixtures.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "host/animation/UIImageAnimation.h"
#include "host/animation/UISpriteAnimation.h"

namespace skiff::host {
namespace {

using engine::Color32;
using engine::Rect;

class AnimationPixelTest : public engine::RenderFixture {
protected:
    // Four 8 x 8 columns: red, green, blue, white.
    static std::shared_ptr<engine::Texture> Columns() {
        auto texture = std::make_shared<engine::Texture>(32, 8, "columns");
        const Color32 colours[4] = {RED, GREEN, BLUE, WHITE};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) texture->SetPixel32(x, y, colours[x / 8]);
        texture->Apply();
        return texture;
    }
};

TEST_F(AnimationPixelTest, FrameAnimationsShowTheFrameOfTheirTime) {
    auto& raw = AddGraphic<engine::RawImage>("sheet", *root, {0, 0, 16, 16});
    auto& sheet = raw.GetScreenObject().AddComponent<UIImageAnimation>();
    sheet.m_Texture = Columns();
    sheet.m_HCount = 4;
    sheet.m_FPS = 10;
    auto& image = AddGraphic<engine::Image>("sprites", *root, {32, 32, 16, 16});
    auto& sprites = image.GetScreenObject().AddComponent<UISpriteAnimation>();
    sprites.ani_IsSnap = false;
    sprites.ani_Fps = 10;
    auto texture = Columns();
    for (int i = 0; i < 4; ++i) {
        engine::SpriteShape shape;
        shape.rect = Rect{static_cast<float>(8 * i), 0, 8, 8};
        sprites.ani_Sprites.push_back(std::make_shared<engine::Sprite>(texture, shape, std::to_string(i)));
    }
    // 0.2 s at 10 frames per second: two frames on, the blue column and the blue sprite. The sheet sizes its
    // element to one frame, 8 x 8.
    harness.RunFrames(5);
    auto frame = Frame();
    ExpectPixel(*frame, 4, 4, BLUE);
    ExpectPixel(*frame, 12, 12, BLACK);
    ExpectPixel(*frame, 40, 40, BLUE);
}

TEST_F(AnimationPixelTest, SkeletonDrawsItsAttachmentsWhereThePosePutsThem) {
    auto atlas = std::make_shared<engine::Texture>(64, 64, "atlas");
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) atlas->SetPixel32(x, y, x < 32 ? RED : GREEN);
    atlas->Apply();
    auto& graphic = AddGraphic<engine::skeleton::SkeletonGraphic>("hero", *root, {16, 16, 32, 32});
    graphic.skeletonDataAsset = std::make_shared<engine::skeleton::SkeletonDataAsset>(
        engine::skeleton::testing::ReadSkeleton(engine::skeleton::testing::ARM_SKELETON), "arm");
    graphic.texture = atlas;
    ASSERT_TRUE(graphic.Initialize(false));
    graphic.GetAnimationState()->SetAnimation(0, "swing", false);
    graphic.freeze = true;
    graphic.Advance(0.5f);
    // At 0.5 s the root stands at (10, 0) from the origin (16, 16) with scale 1.5: the 20 x 10 torso covers
    // x 11..41, y 8.5..23.5; the 4 x 4 fist (green tinted by its slot to half) sits on the hand at about
    // (51.6, 26.6).
    auto frame = Frame();
    ExpectPixel(*frame, 26, 18, RED);
    ExpectPixel(*frame, 26, 26, BLACK);
    ExpectPixel(*frame, 51, 26, Color32{0, 128, 0, 255});
}

TEST_F(AnimationPixelTest, ParticleTravelsAtItsSpeed) {
    auto& system = AddGraphic<engine::ParticleSystem>("spark", *root, {32, 8, 0, 0});
    system.rateOverTime = 0;
    system.bursts = {{0, 1}};
    system.spreadAngle = 0;
    system.startSpeed = 30;
    system.startSize = 8;
    system.startLifetime = 10;
    system.startColor = {0, 0, 1, 1};
    system.Restart();
    harness.RunFrames(30);
    // Born in the first frame, then 30 frames of 1/30 s at 30 per second: 30 up from (32, 8).
    auto frame = Frame();
    ExpectPixel(*frame, 32, 38, BLUE);
    ExpectPixel(*frame, 32, 12, BLACK);
}

} // namespace
} // namespace skiff::host
