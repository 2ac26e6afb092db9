// The skeleton controller with script callbacks on the manual clock, the role animation's action rows,
// and the patrol of PathMoveAnim with its turns.
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/loop/App.h"
#include "engine/skeleton/SkeletonFixtures.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/Image.h"
#include "host/animation/SpineController.h"
#include "host/animation/UIRoleAnimation.h"
#include "host/pathfinding/PathMoveAnim.h"

#include "AnimationFixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace skiff::host {
namespace {

using engine::skeleton::SkeletonDataAsset;
using engine::skeleton::SkeletonGraphic;

// Character() puts a skeleton and its controller on one object and hands the controller to scripts
// as "ctrl", so a test can act through Lua and check the C++ side. Sheet() and Shown() serve the
// sprite tests: sprites are named by their index, which lets a test read the displayed frame as a
// number.
class RoleAnimationTest : public AnimationFixture {
protected:
    SpineController& Character() {
        engine::ScreenObject& object = Box("Hero");
        auto& graphic = object.AddComponent<SkeletonGraphic>();
        graphic.skeletonDataAsset = std::make_shared<SkeletonDataAsset>(
            engine::skeleton::testing::ReadSkeleton(engine::skeleton::testing::ARM_SKELETON), "arm");
        graphic.texture = std::make_shared<engine::Texture>(64, 64);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not
        // compile in a function that returns a reference.
        EXPECT_TRUE(graphic.Initialize(false));
        auto& controller = object.AddComponent<SpineController>();
        Global("ctrl", &controller);
        return controller;
    }

    // Cuts one texture into 8 x 8 cells, row by row. With 4 columns, sprite 6 lies in column 6 % 4
    // = 2 and row 6 / 4 = 1, at (16, 8); an action's row therefore starts at action * 4.
    static std::vector<std::shared_ptr<engine::Sprite>> Sheet(int columns, int rows) {
        auto texture = std::make_shared<engine::Texture>(columns * 8, rows * 8);
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (int i = 0; i < columns * rows; ++i) {
            engine::SpriteShape shape;
            shape.rect = engine::Rect{static_cast<float>(i % columns * 8), static_cast<float>(i / columns * 8), 8, 8};
            sprites.push_back(std::make_shared<engine::Sprite>(texture, shape, std::to_string(i)));
        }
        return sprites;
    }
    // Gives "-" for an image without a sprite, which cannot be mistaken for an index.
    static std::string Shown(const engine::Image& image) {
        return image.GetSprite() != nullptr ? image.GetSprite()->Name() : "-";
    }
};

TEST_F(RoleAnimationTest, ControllerForwardsEveryNotificationToScriptsInOrder) {
    Character();
    // entryNote returns a closure that remembers its kind, so four callbacks share one body and
    // their notes still tell which of them ran and for which animation.
    Run("function entryNote(kind) return function(entry) note(kind .. ':' .. entry.Animation) end end\n"
        "ctrl.onStart = entryNote('start')\n"
        "ctrl.onInterrupt = entryNote('interrupt')\n"
        "ctrl.onEnd = entryNote('end')\n"
        "ctrl.onComplete = entryNote('complete')\n"
        "ctrl.onEvent = function(entry, e) note(e.Name .. '=' .. e.Int .. e.String .. '@' .. e.Time) end\n"
        "ctrl:Play('swing', false)\n"
        "ctrl:AddAnim('step', false, 0)\n");
    // The queued "step" has not begun, so only the first animation has reported.
    EXPECT_EQ(Calls(), "start:swing");
    harness.RunFrames(8); // 1 s
    // The end of "swing" and the start of "step" fall into the same frame, and the event at time 0
    // of "step" fires there too. "foot=7left@0" reads as Name, Int 7, String "left" and Time 0.
    EXPECT_EQ(Calls(), "complete:swing interrupt:swing end:swing start:step foot=7left@0");
    harness.RunFrames(4);
    // Four frames of 1/8 s bring "step" to 0.5 s, where its second event lies.
    EXPECT_EQ(Calls(), "foot=8right@0.5");
    EXPECT_EQ(Eval("ctrl:Current(0).Animation"), "step");
    EXPECT_EQ(Eval("ctrl:Current(3)"), "nil");
    Run("ctrl:Clear(0)");
    EXPECT_EQ(Calls(), "end:step");
    EXPECT_EQ(Eval("ctrl:Current(0)"), "nil");

    // This goes through RunChunk directly because the failure is what is wanted: an unknown
    // animation must surface as a script error that names it.
    auto result = lua.RunChunk("ctrl:Play('fly', true)", "test.lua");
    ASSERT_FALSE(result);
    EXPECT_NE(result.ErrorText().find("there is no animation 'fly'"), std::string::npos) << result.ErrorText();
}

TEST_F(RoleAnimationTest, TracksTimeScalePauseAndUnscaledTime) {
    SpineController& controller = Character();
    // The entry is kept in a Lua global so that its TrackTime can be read after later steps. At
    // time scale 2 the two frames below move it by 2 * 1/8 * 2 = 0.5 s.
    Run("entry = ctrl:Play_Track('idle', true, 1)\nctrl.timescale = 2");
    harness.RunFrames(2);
    EXPECT_EQ(Eval("entry.TrackTime"), "0.5");
    Run("ctrl:Pause()");
    harness.RunFrames(4);
    EXPECT_EQ(Eval("entry.TrackTime"), "0.5") << "a paused graphic does not move";
    Run("ctrl:Reboot()");
    // The graphic runs again after Reboot, so from here only the clock holds the track back.
    harness.GetClock().SetTimeScale(0);
    harness.RunFrames(4);
    EXPECT_EQ(Eval("entry.TrackTime"), "0.5") << "game time stands still";
    Run("ctrl:SetTimeUnscale(true)");
    // Four frames add 4 * 1/8 * 2 = 1 s to the 0.5 s kept through the pause and the standstill.
    harness.RunFrames(4);
    EXPECT_EQ(Eval("entry.TrackTime"), "1.5") << "unscaled time moves on at the state's scale 2";
    Run("queued = ctrl:AddAnim_Track('step', false, 3, 1)");
    EXPECT_EQ(Eval("queued.Delay"), "3");
    // In Lua 0/0 yields NaN, which lets a script try to store a value that is no number.
    Run("queued.AttachmentThreshold = 0.25\nqueued.DrawOrderThreshold = 0/0");
    EXPECT_EQ(Eval("queued.AttachmentThreshold"), "0.25");
    EXPECT_EQ(Eval("queued.DrawOrderThreshold"), "0.5") << "NaN is refused; the default stays";
    EXPECT_EQ(Eval("ctrl.timescale"), "2");
    Run("ctrl:SetRay(false)");
    EXPECT_FALSE(controller.Spine()->RaycastTarget());
}

TEST_F(RoleAnimationTest, FlipsApplyOnlyOnChangeFromTheStoredFlag) {
    SpineController& controller = Character();
    // The test turns the skeleton directly, behind the controller's back, so that the stored flag
    // and the shown state differ and it becomes visible which of the two a call compares with.
    auto* skeleton = controller.Spine()->GetSkeleton();
    // The stored flags start false whatever the skeleton shows.
    skeleton->SetFlipX(true);
    Run("ctrl:SetFlipX(false)");
    EXPECT_TRUE(skeleton->FlipX()) << "a first call with false changes nothing";
    skeleton->SetFlipX(false);
    // The stored flag is still false, so true counts as a change: it is applied and stored.
    Run("ctrl:SetFlipX(true)");
    EXPECT_TRUE(skeleton->FlipX());
    skeleton->SetFlipX(false);
    // The skeleton was turned back but the stored flag is still true, so this call finds no change
    // and leaves the skeleton alone.
    Run("ctrl:SetFlipX(true)");
    EXPECT_FALSE(skeleton->FlipX()) << "the same flag twice flips once";
    Run("ctrl.FlipY = true");
    EXPECT_TRUE(skeleton->FlipY());
    EXPECT_EQ(Eval("ctrl.FlipY"), "true");
    // The flip shows in the pose: the hand's bone sits left of the origin once flipped on x.
    Run("ctrl:SetFlipX(false)\nctrl:SetFlipX(true)");
    // The call passed through false first because the stored flag was already true; asking for
    // true alone would have been dropped.
    EXPECT_LT(skeleton->Bones()[2].worldX, 0);
}

TEST_F(RoleAnimationTest, GraphicMeshFollowsThePoseAndFadeTweensItsColour) {
    SpineController& controller = Character();
    SkeletonGraphic& graphic = *controller.Spine();
    Run("ctrl:Play('swing', false)");
    // Eight frames are 1 s, which takes "swing" to its end pose.
    harness.RunFrames(8);
    graphic.Rebuild();
    const engine::Mesh& mesh = graphic.GetMesh();
    // An ASSERT, since the checks below index vertices 4 to 7.
    ASSERT_EQ(mesh.vertices.size(), 8u) << "two slots, one quad each";
    // The fist (4 x 4) sits on the hand, which at the swing's end is at (40, 20) with the root's scale 2
    // and the arm turned 90 degrees: its corners lie 2 * sqrt(8) from the hand's centre.
    float cx = 0, cy = 0;
    // The second quad belongs to the fist. Adding a quarter of each corner gives the average of
    // the four, which is the centre of the quad.
    for (size_t i = 4; i < 8; ++i) {
        cx += mesh.vertices[i].x / 4;
        cy += mesh.vertices[i].y / 4;
    }
    EXPECT_NEAR(cx, 40, 1e-3);
    EXPECT_NEAR(cy, 20, 1e-3);
    // From the centre of a 4 x 4 square to a corner it is sqrt(2 * 2 + 2 * 2) = sqrt(8), about
    // 2.83; the root's scale of 2 makes that about 5.66.
    EXPECT_NEAR(std::hypot(mesh.vertices[4].x - 40, mesh.vertices[4].y - 20), 2 * std::sqrt(8.0f), 1e-3);
    EXPECT_FLOAT_EQ(mesh.uv0[5].x, 1) << "the fist's region is the right half of the atlas";
    EXPECT_EQ(mesh.colors[4].g, 128) << "the slot's colour tints its quad";

    Run("ctrl:SpineDoFade(1, 0, 0, 0.5, 0.5)");
    // The tween lasts 0.5 s, or four frames, so six go past its end and the target colour must be
    // reached.
    harness.RunFrames(6);
    EXPECT_NEAR(graphic.GetColor().g, 0, 1e-4);
    EXPECT_NEAR(graphic.GetColor().a, 0.5f, 1e-4);
    Run("ctrl:SetupPose()");
}

TEST_F(RoleAnimationTest, ControllerWithoutAGraphicDoesNothing) {
    engine::ScreenObject& object = Box("Empty");
    Global("ctrl", &object.AddComponent<SpineController>());
    // No SkeletonGraphic was added, so these calls have nothing to act on; they must return
    // quietly, and Current must give nil.
    Run("ctrl:Play('swing', true)\nctrl:SetFlipX(true)\nctrl:Pause()\nctrl:SpineDoFade(1, 1, 1, 1, 1)\nctrl:Clear(0)");
    EXPECT_EQ(Eval("ctrl:Current(0)"), "nil");
    EXPECT_EQ(Eval("ctrl.Spine"), "nil");
    harness.RunFrames(2);
}

TEST_F(RoleAnimationTest, RoleAnimationPlaysTheActionRowAndStopsOnItsLastFrame) {
    engine::ScreenObject& object = Box("Walker");
    auto& image = object.AddComponent<engine::Image>();
    auto& role = object.AddComponent<UIRoleAnimation>();
    role.ani_Sprites = Sheet(4, 4);
    Global("role", &role);
    Run("role.onComplete = function(o) note(o.name) end");
    harness.RunFrames(1);
    EXPECT_EQ(Shown(image), "0");
    Run("role:SetAct(2)");
    // Row 2 of a sheet with 4 columns starts at 2 * 4 = 8. The sprite changes within the call,
    // before another frame runs.
    EXPECT_EQ(Shown(image), "8");
    std::string shown;
    // 8 frames per second: a step must be exceeded, not just reached, so the first frame of exactly 1/8 s
    // only filled it; from there each frame of 0.13 s moves one on.
    harness.GetClock().SetFixedStep(0.13f);
    for (int frame = 0; frame < 6; ++frame) {
        harness.RunFrames(1);
        shown += Shown(image) + " ";
    }
    // The row holds sprites 8 to 11, so the step after 11 wraps to 8 and does not run on into the
    // next row.
    EXPECT_EQ(shown, "9 10 11 8 9 10 ");
    harness.RunFrames(1);
    Run("role:SetAct(2)");
    // A restart would show 8 here.
    EXPECT_EQ(Shown(image), "11") << "the same action again does not restart the row";
    EXPECT_EQ(Eval("role.Length"), "2");

    Run("role.isLoop = false\nrole:SetAct(1)");
    EXPECT_EQ(Shown(image), "4");
    // Three steps lead from 4 to 7, the last sprite of row 1. Reaching it does not complete the
    // action yet; that takes the step after it, which also leaves the sprite at 7.
    harness.RunFrames(3);
    EXPECT_EQ(Shown(image), "7");
    EXPECT_EQ(Calls(), "");
    harness.RunFrames(1);
    EXPECT_EQ(Calls(), "Walker");
    EXPECT_EQ(Shown(image), "7");
    EXPECT_EQ(Eval("role.isPlay"), "false");
    harness.RunFrames(4);
    EXPECT_EQ(Calls(), "") << "completes once";
}

TEST_F(RoleAnimationTest, PathMoveWalksBackAndForthFacingEachLeg) {
    engine::ScreenObject& object = Box("Guard");
    object.AddComponent<engine::Image>();
    auto& role = object.AddComponent<UIRoleAnimation>();
    role.ani_Sprites = Sheet(4, 4);
    auto& path = object.AddComponent<PathMoveAnim>();
    path.pathpoints = {{0, 0, 0}, {100, 0, 0}};
    // At speed 10 a step of 0.5 s covers 5 units, so a leg of 100 takes 20 moving frames.
    harness.GetClock().SetFixedStep(0.5f);
    harness.RunFrames(1);
    EXPECT_EQ(role.ani_Act, 2) << "turns right at the first point";
    // The first frame only turned the role, so 20 frames hold 19 moves: 19 * 5 = 95.
    harness.RunFrames(19);
    EXPECT_NEAR(object.GetRectTransform()->AnchoredPosition().x, 95, 1e-3);
    harness.RunFrames(1);
    EXPECT_NEAR(object.GetRectTransform()->AnchoredPosition().x, 100, 1e-3) << "10 s at speed 10";
    // The frame that arrives keeps the old facing; the turn comes with the next frame, which in
    // its turn does not move.
    EXPECT_EQ(role.ani_Act, 2);
    harness.RunFrames(1);
    EXPECT_EQ(role.ani_Act, 1) << "walks back facing left";
    // Two moves back from 100 give 100 - 2 * 5 = 90.
    harness.RunFrames(2);
    EXPECT_NEAR(object.GetRectTransform()->AnchoredPosition().x, 90, 1e-3);

    struct Case {
        engine::Vector3 d;
        int facing;
    };
    // The facing is an action row: 0 down, 1 left, 2 right, 3 up. Any sideways part decides, even
    // a smaller one: (3, 4) faces right although it climbs more than it moves across. No movement
    // at all gives 0.
    const Case cases[] = {{{0, 5, 0}, 3}, {{0, -5, 0}, 0}, {{3, 4, 0}, 2}, {{-3, 4, 0}, 1}, {{0, 0, 0}, 0}};
    for (const Case& c : cases) EXPECT_EQ(PathMoveAnim::FacingOf(c.d), c.facing) << c.d.x << "," << c.d.y;
}

TEST_F(RoleAnimationTest, PathMoveStandsStillWithOnePointOrNoRoleAnimation) {
    engine::ScreenObject& lone = Box("Lone");
    lone.AddComponent<UIRoleAnimation>();
    auto& single = lone.AddComponent<PathMoveAnim>();
    single.pathpoints = {{50, 0, 0}};
    engine::ScreenObject& bare = Box("Bare");
    auto& noRole = bare.AddComponent<PathMoveAnim>();
    noRole.pathpoints = {{0, 0, 0}, {50, 0, 0}};
    // 30 frames of 1/8 s are 3.75 s, enough for more than 30 units at speed 10, so a position of 0
    // shows that nothing walked. The single point at 50 is not jumped to either.
    harness.RunFrames(30);
    EXPECT_EQ(lone.GetRectTransform()->AnchoredPosition().x, 0);
    EXPECT_EQ(bare.GetRectTransform()->AnchoredPosition().x, 0);
}

} // namespace
} // namespace skiff::host
