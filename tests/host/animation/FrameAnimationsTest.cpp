// The four frame animations on the manual clock: frame order and passes, one completion, uneven frame
// times carrying their remainder, sheet cutting and actions, destruction and hiding at the end, and the
// text reveal cycle.
#include "AnimationFixture.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "host/animation/UIImageAnimation.h"
#include "host/animation/UISpriteAnimation.h"
#include "host/animation/UITextAnimation.h"
#include "host/animation/UITextureAnimation.h"

#include <cmath>
#include <memory>
#include <vector>

namespace skiff::host {
namespace {

using engine::Sprite;
using engine::Texture;

// Makes a row of square sprites cut from one shared sheet, each named by its index. The tests read
// that name back to tell which frame is shown.
std::vector<std::shared_ptr<Sprite>> Sprites(int count, int size = 8) {
    auto sheet = std::make_shared<Texture>(size * count, size);
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (int i = 0; i < count; ++i) {
        engine::SpriteShape shape;
        shape.rect = engine::Rect{static_cast<float>(i * size), 0, static_cast<float>(size), static_cast<float>(size)};
        sprites.push_back(std::make_shared<Sprite>(sheet, shape, std::to_string(i)));
    }
    return sprites;
}

class FrameAnimationsTest : public AnimationFixture {
protected:
    // The column the raw image shows.
    static int Column(const engine::RawImage& image) { return static_cast<int>(std::lround(image.UvRect().x * 4)); }
    // A dash marks an image without a sprite, which keeps it distinct from any index in the joined
    // strings.
    static std::string Shown(const engine::Image& image) {
        return image.GetSprite() != nullptr ? image.GetSprite()->Name() : "-";
    }
};

// Two passes over four columns in the second row, at one animation frame per rendered frame.
TEST_F(FrameAnimationsTest, ImageAnimationPlaysItsPassesThenCompletesOnce) {
    engine::ScreenObject& object = Box("Sheet");
    auto& image = object.AddComponent<engine::RawImage>();
    auto& anim = object.AddComponent<UIImageAnimation>();
    anim.m_Texture = std::make_shared<Texture>(256, 64);
    anim.m_HCount = 4;
    anim.m_VCount = 2;
    anim.m_Direction = 1;
    anim.m_Loop = 2;
    Global("anim", &anim);
    Run("anim.onComplete = function() note('done') end");

    // The seventh rendered frame reaches the last column of the second pass. The eighth finds no
    // pass left, so it completes and column 3 stays for the rest.
    std::string columns;
    for (int frame = 0; frame < 10; ++frame) {
        harness.RunFrames(1);
        columns += std::to_string(Column(image));
    }
    // Frame 0 is shown at start; the first rendered frame of 1/8 s already advances to 1.
    EXPECT_EQ(columns, "1230123333");
    EXPECT_FALSE(anim.m_IsPlay);
    EXPECT_EQ(Calls(), "done");
    // Row 1 of 2 starts at 1/2, and one of 4 columns is 1/4 wide. The element takes the size of
    // one cell: 256/4 = 64 by 64/2 = 32.
    EXPECT_FLOAT_EQ(image.UvRect().y, 0.5f);
    EXPECT_FLOAT_EQ(image.UvRect().width, 0.25f);
    EXPECT_EQ(object.GetRectTransform()->SizeDelta().x, 64);
    EXPECT_EQ(object.GetRectTransform()->SizeDelta().y, 32);
}

TEST_F(FrameAnimationsTest, ImageAnimationAdvancesOneFramePerRenderedFrameAndKeepsTheRemainder) {
    engine::ScreenObject& object = Box("Sheet");
    auto& image = object.AddComponent<engine::RawImage>();
    auto& anim = object.AddComponent<UIImageAnimation>();
    anim.m_Texture = std::make_shared<Texture>(64, 16);
    anim.m_HCount = 4;
    struct Case {
        float frameTime;
        int column;
    };
    // 8 frames per second: 0.125 s per frame. The long frame of 0.3 s moves one frame only; its remainder
    // of 0.185 moves the next short frame at once.
    const Case cases[] = {{0.01f, 0}, {0.3f, 1}, {0.01f, 2}, {0.01f, 2}, {0.1f, 3}};
    // The waiting time runs 0.01, then 0.31, which moves one frame and leaves 0.185. Adding 0.01
    // moves again and leaves 0.07, the next 0.01 gives 0.08 and moves nothing, and 0.1 more gives
    // 0.18, which reaches column 3.
    for (const Case& c : cases) {
        Step(c.frameTime);
        EXPECT_EQ(Column(image), c.column) << "after a frame of " << c.frameTime;
    }
    anim.SetFps(0);
    // A whole second would be ample for a step at any of the rates used here, so an unchanged
    // column shows that the zero rate holds it.
    Step(1);
    EXPECT_EQ(Column(image), 3) << "fps 0 never advances";
    EXPECT_TRUE(anim.m_IsPlay);
}

TEST_F(FrameAnimationsTest, ImageAnimationEndlessKeepsPlayingAndPlayRestartsTheRow) {
    engine::ScreenObject& object = Box("Sheet");
    auto& image = object.AddComponent<engine::RawImage>();
    auto& anim = object.AddComponent<UIImageAnimation>();
    anim.m_Texture = std::make_shared<Texture>(64, 16);
    anim.m_HCount = 4;
    Global("anim", &anim);
    Run("anim.onComplete = function() note('done') end");
    // 41 steps over 4 columns end on 41 mod 4 = 1, after ten full passes without a completion
    // call.
    harness.RunFrames(41);
    EXPECT_TRUE(anim.m_IsPlay);
    EXPECT_EQ(Column(image), 1);
    EXPECT_EQ(Calls(), "");
    Run("anim:Stop()");
    // Three more steps would have wrapped to column 0, so staying on 1 shows that Stop took
    // effect.
    harness.RunFrames(3);
    EXPECT_EQ(Column(image), 1);
    Run("anim:Play()");
    harness.RunFrames(1);
    EXPECT_EQ(Column(image), 1) << "Play goes back to frame 0 and the next step shows frame 1";
    EXPECT_EQ(Eval("anim.times"), "-1");
}

TEST_F(FrameAnimationsTest, SpriteAnimationSinglePassCallsBackWithItsObjectThenDestroysIt) {
    engine::ScreenObject& object = Box("Burst");
    auto& image = object.AddComponent<engine::Image>();
    auto& anim = object.AddComponent<UISpriteAnimation>();
    anim.ani_Sprites = Sprites(3);
    anim.ani_IsLoop = false;
    Global("anim", &anim);
    Run("anim.onComplete = function(o) note(o.name) end");
    // A weak handle is needed because the object is destroyed at the end, after which the
    // references to it and its components must not be used.
    engine::Ref<engine::ScreenObject> alive(&object);

    harness.RunFrames(1);
    EXPECT_EQ(Shown(image), "1");
    harness.RunFrames(1);
    EXPECT_EQ(Shown(image), "2");
    // Three sprites last three steps: two to move on from sprite 0, and a third that ends the pass
    // without changing the picture.
    harness.RunFrames(1);
    EXPECT_EQ(Shown(image), "2") << "the last sprite stays shown";
    EXPECT_FALSE(anim.ani_IsPlay);
    EXPECT_EQ(Calls(), "Burst");
    harness.RunFrames(3);
    EXPECT_EQ(Calls(), "");
    EXPECT_NE(alive.Get(), nullptr) << "not destroyed unless asked";

    // The flag is set before the replay, so this pass ends in destruction. The callback still
    // reads the object's name, so it has to run first.
    Run("anim.isDestroyOnFinish = true\nanim:Play()");
    harness.RunFrames(3);
    EXPECT_EQ(Calls(), "Burst");
    EXPECT_EQ(alive.Get(), nullptr);
}

TEST_F(FrameAnimationsTest, SpriteAnimationLoopsSnapsAndReportsItsLength) {
    engine::ScreenObject& object = Box("Loop");
    auto& image = object.AddComponent<engine::Image>();
    auto& anim = object.AddComponent<UISpriteAnimation>();
    Global("anim", &anim);
    EXPECT_EQ(Eval("anim.Length"), "0");
    anim.SetSprites(Sprites(12, 16));
    // Twelve sprites at 8 per second last 1.5 s; with no sprites the length is 0 rather than an
    // error.
    EXPECT_EQ(Eval("anim.Length"), "1.5");
    EXPECT_EQ(object.GetRectTransform()->SizeDelta().x, 16) << "snapped to the sprite's native size";
    std::string shown;
    // The twelfth step wraps to sprite 0, and the thirteenth shows that play goes on from there.
    for (int frame = 0; frame < 13; ++frame) {
        harness.RunFrames(1);
        shown += Shown(image) + " ";
    }
    EXPECT_EQ(shown, "1 2 3 4 5 6 7 8 9 10 11 0 1 ");
    EXPECT_TRUE(anim.ani_IsPlay);
}

TEST_F(FrameAnimationsTest, TextureAnimationCutsTheSheetAndPlaysTheActionRow) {
    engine::ScreenObject& object = Box("Walker");
    auto& anim = object.AddComponent<UITextureAnimation>();
    EXPECT_FALSE(object.ActiveSelf()) << "hidden without a texture";
    // The grid is set before the texture because SetTexture does the cutting, using the counts it
    // finds.
    anim.hCount = 4;
    anim.VCount = 2;
    anim.SetTexture(std::make_shared<Texture>(256, 128));
    ASSERT_EQ(anim.sprites.size(), 8u);
    EXPECT_TRUE(object.ActiveSelf());
    // Cells are 256/4 = 64 by 128/2 = 64. Index 5 is row 1, column 1, so both offsets are 64.
    EXPECT_EQ(anim.sprites[5]->GetRect().x, 64);
    EXPECT_EQ(anim.sprites[5]->GetRect().y, 64);
    EXPECT_EQ(anim.sprites[5]->GetRect().width, 64);
    EXPECT_EQ(anim.sprites[5]->Name(), "5");
    // The test never adds an Image; the animation provides it, with raycasts off.
    auto* image = object.GetComponent<engine::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->RaycastTarget());

    Global("anim", &anim);
    // Action 1 starts at sprite 1 x 4 = 4, and looping wraps from 7 back to 4, not to 0.
    Run("anim:SetAction(1)");
    EXPECT_EQ(Shown(*image), "4");
    std::string shown;
    for (int frame = 0; frame < 5; ++frame) {
        harness.RunFrames(1);
        shown += Shown(*image) + " ";
    }
    EXPECT_EQ(shown, "5 6 7 4 5 ");
    Run("anim:SetStop(true)");
    harness.RunFrames(2);
    EXPECT_EQ(Shown(*image), "4") << "stopped on the action's first frame";

    // Play starts again from sprite 4: three steps reach 7, and the fourth hides the object
    // instead of wrapping.
    Run("anim.loop = false\nanim:Play()");
    harness.RunFrames(3);
    EXPECT_EQ(Shown(*image), "7");
    EXPECT_TRUE(object.ActiveSelf());
    harness.RunFrames(1);
    EXPECT_FALSE(object.ActiveSelf()) << "hidden after the row's last frame";
    EXPECT_EQ(Shown(*image), "7");
}

TEST_F(FrameAnimationsTest, TextureAnimationRefusesASheetTooSmallForItsGrid) {
    engine::ScreenObject& object = Box("Tiny");
    auto& anim = object.AddComponent<UITextureAnimation>();
    // Eight columns across 4 pixels leave less than one pixel per frame.
    anim.hCount = 8;
    anim.SetTexture(std::make_shared<Texture>(4, 4));
    EXPECT_TRUE(anim.sprites.empty());
    EXPECT_TRUE(log.Contains("cannot be cut into 8 x 4 frames"));
    anim.hCount = 0;
    // This texture is large enough, so only the zero column count stands in the way. The frames
    // run afterwards check that updating with no sprites is harmless.
    anim.SetTexture(std::make_shared<Texture>(64, 64));
    EXPECT_TRUE(anim.sprites.empty());
    harness.RunFrames(3);
}

TEST_F(FrameAnimationsTest, TextAnimationRevealsTheTrailingCharactersInACycle) {
    struct Case {
        const char* text;
        int count;
        std::vector<std::string> steps;
    };
    // The count is how many trailing characters are hidden and revealed. "Loading..." with 3 keeps
    // "Loading" fixed, shows one to three dots, drops back to none and starts over. A count of 0
    // cycles the whole text, just as an oversized one does.
    const Case cases[] = {
        {"Loading...", 3, {"Loading.", "Loading..", "Loading...", "Loading", "Loading."}},
        {"abc", 0, {"a", "ab", "abc", "", "a"}},
        // Characters, not bytes: the ellipsis is one code point of three bytes.
        {"Wait\xE2\x80\xA6\xE2\x80\xA6", 2, {"Wait\xE2\x80\xA6", "Wait\xE2\x80\xA6\xE2\x80\xA6", "Wait"}},
        // A count longer than the text reveals it whole.
        {"ab", 9, {"a", "ab", ""}},
    };
    for (const Case& c : cases) {
        engine::ScreenObject& object = Box(c.text);
        auto& text = object.AddComponent<engine::Text>();
        text.SetText(c.text);
        auto& anim = object.AddComponent<UITextAnimation>();
        anim.time = 0.5f;
        anim.count = c.count;
        harness.RunFrames(1);
        EXPECT_EQ(text.GetText(), c.text) << "the whole text shows before the first step";
        for (const std::string& expected : c.steps) {
            // Four frames of 0.125 s make one step of 0.5 s.
            harness.RunFrames(4);
            EXPECT_EQ(text.GetText(), expected) << c.text;
        }
        // Removes this case's object so that it doesn't keep animating during the next one.
        world.DestroyImmediate(object);
    }
}

} // namespace
} // namespace skiff::host
