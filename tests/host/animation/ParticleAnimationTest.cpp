// ParticleAnimation's lifetime, forced restarts, self-switch-off and scaling, and AnimUpdateMode keeping
// animated components moving at a time scale of 0.
#include "host/animation/ParticleAnimation.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "host/animation/UISpriteAnimation.h"

#include "AnimationFixture.h"

namespace skiff::host {
namespace {

// Effect() builds the object under test and leaves borrowed pointers to its parts in the fields;
// they stay null in a test that does not call it. With the fixture's step of 1/8 s and a rate of 8
// particles a second, a system emits one particle a frame.
class ParticleAnimationTest : public AnimationFixture {
protected:
    // An effect object with a particle system on it and one on a child.
    engine::ScreenObject& Effect(float duration) {
        engine::ScreenObject& object = Box("Effect");
        first = &object.AddComponent<engine::ParticleSystem>();
        first->rateOverTime = 8;
        // Far longer than a test runs, so no particle dies and the count equals the frames since
        // the last restart.
        first->startLifetime = 100;
        // The second system sits on a child so that SetScale can be seen to reach systems below
        // the object as well.
        engine::ScreenObject& child = Box("Sparks", &object);
        second = &child.AddComponent<engine::ParticleSystem>();
        anim = &object.AddComponent<ParticleAnimation>();
        anim->duration = duration;
        Global("anim", anim);
        return object;
    }

    engine::ParticleSystem* first = nullptr;
    engine::ParticleSystem* second = nullptr;
    ParticleAnimation* anim = nullptr;
};

TEST_F(ParticleAnimationTest, HidesTheEffectAfterItsDurationAndPlayShowsItForAnother) {
    engine::ScreenObject& object = Effect(2);
    Run("anim.onComplete = function(o) note(o.name) end");
    harness.RunFrames(15);
    EXPECT_TRUE(object.ActiveSelf());
    // The sixteenth frame ends the lifetime: 16 * 1/8 s = 2 s.
    harness.RunFrames(1);
    EXPECT_FALSE(object.ActiveSelf()) << "hidden 2 s after it was shown";
    EXPECT_EQ(Calls(), "Effect");
    harness.RunFrames(20);
    // The Calls() above already took the note, so an empty string here means onComplete did not
    // run again while the object was hidden.
    EXPECT_EQ(Calls(), "");
    Run("anim:Play()");
    EXPECT_TRUE(object.ActiveSelf());
    harness.RunFrames(15);
    EXPECT_TRUE(object.ActiveSelf());
    harness.RunFrames(1);
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_EQ(Calls(), "Effect");
}

TEST_F(ParticleAnimationTest, ForceLoopRestartsTheFirstSystemAndNeverHides) {
    engine::ScreenObject& object = Effect(1);
    anim->forceLoop = true;
    harness.RunFrames(7);
    EXPECT_EQ(first->ParticleCount(), 7);
    harness.RunFrames(1);
    EXPECT_EQ(first->ParticleCount(), 0) << "restarted at the end of the lifetime";
    harness.RunFrames(20);
    EXPECT_TRUE(object.ActiveSelf());
    // 28 frames have run with a lifetime of 8, so the last restart was at frame 24 and about 4
    // particles are left; without restarts there would be at least 20.
    EXPECT_LT(first->ParticleCount(), 8);
    EXPECT_EQ(Calls(), "");
}

TEST_F(ParticleAnimationTest, IsLoopSwitchesTheComponentOffAtOnce) {
    engine::ScreenObject& object = Effect(0.25f);
    anim->isLoop = true;
    // The lifetime is only 2 frames, so 10 frames would have hidden the object had the component
    // stayed on.
    harness.RunFrames(10);
    EXPECT_FALSE(anim->Enabled());
    EXPECT_TRUE(object.ActiveSelf());
}

TEST_F(ParticleAnimationTest, ScaleFactorsMultiplyAndRepeatingOneDoesNothing) {
    Effect(5);
    harness.RunFrames(1);
    // From scale 1 the first call gives 2 and the repeated factor is dropped; the 3 below
    // multiplies that to 6 instead of replacing it.
    Run("anim:SetScale(2)\nanim:SetScale(2)");
    EXPECT_FLOAT_EQ(second->GetTransform().LocalScale().x, 2);
    Run("anim:SetScale(3)");
    EXPECT_FLOAT_EQ(second->GetTransform().LocalScale().y, 6);
    EXPECT_FLOAT_EQ(first->GetTransform().LocalScale().z, 6);
}

TEST_F(ParticleAnimationTest, UpdateModeKeepsAnimationsMovingAtTimeScaleZero) {
    engine::ScreenObject& object = Box("Menu");
    object.AddComponent<engine::Image>();
    auto& sprites = object.AddComponent<UISpriteAnimation>();
    auto texture = std::make_shared<engine::Texture>(16, 8);
    for (int i = 0; i < 2; ++i) {
        engine::SpriteShape shape;
        shape.rect = engine::Rect{static_cast<float>(i * 8), 0, 8, 8};
        sprites.ani_Sprites.push_back(std::make_shared<engine::Sprite>(texture, shape, std::to_string(i)));
    }
    engine::ScreenObject& child = Box("Glow", &object);
    auto& glow = child.AddComponent<engine::ParticleSystem>();
    glow.rateOverTime = 8;
    glow.startLifetime = 100;
    object.AddComponent<AnimUpdateMode>();
    harness.RunFrames(1);
    // AnimUpdateMode has had its first frame by now, so this system comes too late to be switched
    // over.
    auto& late = child.AddComponent<engine::ParticleSystem>();
    late.rateOverTime = 8;
    late.startLifetime = 100;
    // From here on scaled time adds nothing, so whatever still moves runs on unscaled time.
    harness.GetClock().SetTimeScale(0);
    int before = glow.ParticleCount();
    harness.RunFrames(3);
    EXPECT_EQ(glow.ParticleCount(), before + 3);
    EXPECT_EQ(sprites.ani_Index, 0) << "one frame a step at 8 frames per second: 1, 0 (wrapped), 1, 0";
    EXPECT_EQ(sprites.UpdateMode(), engine::AnimatorUpdateMode::UnscaledTime);
    EXPECT_EQ(late.ParticleCount(), 0) << "added after start: still on game time";
}

} // namespace
} // namespace skiff::host
