// Poses of the skeleton at given times against bone transforms worked out by hand: translation, rotation
// and scale through the hierarchy, flips, skins, attachments, colours and draw order; and the reader's
// refusal of broken files.
#include "SkeletonFixtures.h"
#include "engine/skeleton/Skeleton.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace skiff::engine::skeleton {
namespace {

using testing::ARM_SKELETON;
using testing::ReadSkeleton;

constexpr float ROOT_HALF = 0.70710678f; // cos 45 = sin 45

const Bone& BoneNamed(const Skeleton& skeleton, const std::string& name) {
    return skeleton.Bones()[static_cast<size_t>(skeleton.Data().FindBone(name))];
}

TEST(SkeletonPoseTest, BonesAreOrderedParentsFirstWhateverTheFileOrder) {
    auto data = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->bones.size(), 3u);
    EXPECT_EQ(data->bones[0].name, "root");
    EXPECT_EQ(data->bones[1].name, "arm");
    EXPECT_EQ(data->bones[2].name, "hand");
    EXPECT_EQ(data->bones[2].parent, 1);
    EXPECT_EQ(data->name, "arm");
}

TEST(SkeletonPoseTest, SwingPosesMatchHandComputedWorldTransforms) {
    auto data = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(data, nullptr);
    struct Case {
        float time;
        bool flipX;
        float handX, handY; // world position of the hand
        float armAngle;     // world rotation of the arm, degrees
    };
    // At time t the root is at (20t, 0) with scale 1 + t, the arm (10 along the root) is turned 90t degrees
    // and the hand sits 10 along the arm: hand = root + s * (10, 0) + s * 10 * (cos 90t, sin 90t).
    const Case cases[] = {
        {0, false, 20, 0, 0},
        {0.5f, false, 10 + 15 + 15 * ROOT_HALF, 15 * ROOT_HALF, 45},
        {1, false, 20 + 20, 20, 90},
        {2, false, 20 + 20, 20, 90}, // held at the last key
        {0.5f, true, -(10 + 15 + 15 * ROOT_HALF), 15 * ROOT_HALF, 135},
    };
    const Animation* swing = data->FindAnimation("swing");
    ASSERT_NE(swing, nullptr);
    EXPECT_FLOAT_EQ(swing->duration, 1);
    for (const Case& c : cases) {
        Skeleton skeleton(data);
        skeleton.SetFlipX(c.flipX);
        swing->Apply(skeleton, c.time, 1, true);
        skeleton.UpdateWorldTransform();
        const Bone& hand = BoneNamed(skeleton, "hand");
        EXPECT_NEAR(hand.worldX, c.handX, 1e-4) << "t=" << c.time << " flip=" << c.flipX;
        EXPECT_NEAR(hand.worldY, c.handY, 1e-4) << "t=" << c.time;
        EXPECT_NEAR(BoneNamed(skeleton, "arm").WorldRotationX(), c.armAngle, 1e-3) << "t=" << c.time;
    }
}

TEST(SkeletonPoseTest, KeyCursorsSampleAsAFullSearchDoesWhicheverWayTimeMoves) {
    // Keys several spans long, and the arm skeleton's slot timelines (attachment keys start late).
    auto turner = ReadSkeleton(R"({"bones": [{"name": "b"}], "animations": {"turn": {"bones": {"b": {
        "rotate": [{"time": 0, "angle": 0}, {"time": 0.25, "angle": 90}, {"time": 0.5, "angle": -45},
                   {"time": 1, "angle": 10}],
        "translate": [{"time": 0.1, "x": 0, "y": 0}, {"time": 0.3, "x": 5, "y": -5}]}}}}})",
                               "turner");
    auto arm = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(turner, nullptr);
    ASSERT_NE(arm, nullptr);
    // Forward within a span, across spans, back (a loop's wrap), before the first key, past the last,
    // exactly on keys.
    const float times[] = {0, 0.05f, 0.2f, 0.26f, 0.7f, 0.1f, 0.25f, 0.24f, 1.5f, 0.5f, 0.03f, 0.45f, 0.4f, 1};
    for (const auto& [data, name] : {std::pair{turner, "turn"}, std::pair{arm, "blink"}}) {
        const Animation* animation = data->FindAnimation(name);
        ASSERT_NE(animation, nullptr);
        std::vector<KeyCursor> cursors(animation->TimelineCount());
        Skeleton searched(data), cursored(data);
        for (float time : times) {
            searched.SetBonesToSetupPose();
            cursored.SetBonesToSetupPose();
            animation->Apply(searched, time, 1, true);
            animation->Apply(cursored, time, 1, true, cursors);
            for (size_t b = 0; b < searched.Bones().size(); ++b) {
                EXPECT_NEAR(cursored.Bones()[b].rotation, searched.Bones()[b].rotation, 1e-4f) << name << " t=" << time;
                EXPECT_NEAR(cursored.Bones()[b].x, searched.Bones()[b].x, 1e-4f) << name << " t=" << time;
                EXPECT_NEAR(cursored.Bones()[b].y, searched.Bones()[b].y, 1e-4f) << name << " t=" << time;
            }
            for (size_t i = 0; i < searched.Slots().size(); ++i) {
                EXPECT_EQ(cursored.Slots()[i].attachment, searched.Slots()[i].attachment) << name << " t=" << time;
                EXPECT_NEAR(cursored.Slots()[i].color.a, searched.Slots()[i].color.a, 1e-5f) << name << " t=" << time;
            }
            EXPECT_EQ(cursored.DrawOrder(), searched.DrawOrder()) << name << " t=" << time;
        }
    }
    // And the values themselves at two of those times, by hand: at 0.26 s the turn is 1/25 of the way
    // from 90 to -45 the short way (-135), so 84.6; at 0.2 s the move is half way to (5, -5).
    Skeleton skeleton(turner);
    std::vector<KeyCursor> cursors(turner->FindAnimation("turn")->TimelineCount());
    turner->FindAnimation("turn")->Apply(skeleton, 0.2f, 1, true, cursors);
    EXPECT_NEAR(skeleton.Bones()[0].x, 2.5f, 1e-4f);
    EXPECT_NEAR(skeleton.Bones()[0].y, -2.5f, 1e-4f);
    turner->FindAnimation("turn")->Apply(skeleton, 0.26f, 1, true, cursors);
    EXPECT_NEAR(skeleton.Bones()[0].rotation, 84.6f, 1e-3f);
}

TEST(SkeletonPoseTest, BlendingWithAlphaMovesPartWayAndTurnsTheShortWay) {
    auto data = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(data, nullptr);
    Skeleton skeleton(data);
    Bone& arm = skeleton.Bones()[1];
    arm.rotation = 170;
    // The swing at its end keys the arm to 90; a quarter of the way from 170 is 150.
    data->FindAnimation("swing")->Apply(skeleton, 1, 0.25f, true);
    EXPECT_NEAR(arm.rotation, 150, 1e-4);
    arm.rotation = 170;
    // The idle at 2 s keys -90: from 170 the short way is +100 (through 180), so half way is 220.
    data->FindAnimation("idle")->Apply(skeleton, 2, 0.5f, true);
    EXPECT_NEAR(arm.rotation, 220, 1e-4);
}

TEST(SkeletonPoseTest, SlotTimelinesSetAttachmentsColoursAndDrawOrder) {
    auto data = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(data, nullptr);
    const Animation* blink = data->FindAnimation("blink");
    struct Case {
        float time;
        const char* attachment; // of the fist slot
        float alpha;            // of the fist's colour
        int firstDrawn;
    };
    const Case cases[] = {
        {0.1f, "fist", 0.8f, 0},
        {0.25f, "open", 0.5f, 1},
        {0.45f, "-", 0.1f, 1},
    };
    for (const Case& c : cases) {
        Skeleton skeleton(data);
        blink->Apply(skeleton, c.time, 1, true);
        const Slot& fist = skeleton.Slots()[1];
        EXPECT_EQ(fist.attachment != nullptr ? fist.attachment->name : "-", c.attachment) << "t=" << c.time;
        EXPECT_NEAR(fist.color.a, c.alpha, 1e-4) << "t=" << c.time;
        EXPECT_EQ(skeleton.DrawOrder()[0], c.firstDrawn) << "t=" << c.time;
        skeleton.SetSlotsToSetupPose();
        EXPECT_EQ(skeleton.Slots()[1].attachment->name, "fist");
        EXPECT_FLOAT_EQ(skeleton.Slots()[1].color.g, 0.5f);
        EXPECT_EQ(skeleton.DrawOrder()[0], 0);
    }
    Skeleton skeleton(data);
    blink->Apply(skeleton, 0.3f, 1, false);
    EXPECT_EQ(skeleton.Slots()[1].attachment->name, "fist") << "discrete timelines wait when not asked";
}

TEST(SkeletonPoseTest, SkinsReplaceAttachmentsOfTheSameName) {
    auto data = ReadSkeleton(ARM_SKELETON);
    ASSERT_NE(data, nullptr);
    Skeleton skeleton(data);
    EXPECT_EQ(skeleton.Slots()[1].attachment->region.y, 0);
    ASSERT_TRUE(skeleton.SetSkin("gold"));
    EXPECT_EQ(skeleton.Slots()[1].attachment->region.y, 32);
    EXPECT_FALSE(skeleton.SetSkin("silver"));
    // The gold skin lacks "open": the default skin's serves.
    ASSERT_NE(skeleton.FindAttachment(1, "open"), nullptr);
    EXPECT_EQ(skeleton.FindAttachment(0, "open"), nullptr);
}

TEST(SkeletonPoseTest, BrokenFilesAreRefusedWithTheirFault) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const std::string slot = R"("slots": [ { "name": "s", "bone": "root" } ])";
    const Case cases[] = {
        {"not JSON", "{ bones", "skeleton 'bad'"},
        {"not an object", "[1, 2]", "must hold a JSON object"},
        {"no bones", R"({ "bones": [] })", "it has no bones"},
        {"missing parent", R"({ "bones": [ { "name": "root" }, { "name": "a", "parent": "ghost" } ] })",
         "bone 'a' has the parent 'ghost', which is not a bone"},
        {"cycle",
         R"({ "bones": [ { "name": "root" }, { "name": "a", "parent": "b" }, { "name": "b", "parent": "a" } ] })",
         "is in a cycle of parents"},
        {"self parent", R"({ "bones": [ { "name": "a", "parent": "a" } ] })", "bone 'a' is in a cycle of parents"},
        {"twice", R"({ "bones": [ { "name": "a" }, { "name": "a" } ] })", "bone 'a' is defined twice"},
        {"slot bone", R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "leg" } ] })",
         "slot 's' names the bone 'leg', which is not a bone"},
        {"setup attachment",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root", "attachment": "hat" } ] })",
         "slot 's' shows the attachment 'hat', which the default skin does not have"},
        {"timeline attachment",
         R"({ "bones": [ { "name": "root" } ], )" + slot +
             R"(, "animations": { "a": { "slots": { "s": { "attachment": [ { "time": 0, "name": "hat" } ] } } } } })",
         "attachment names 'hat', which no skin has for this slot"},
        {"unsorted keys",
         R"({ "bones": [ { "name": "root" } ], "animations": { "a": { "bones": { "root": { "rotate": [ { "time": 1 }, { "time": 0.5 } ] } } } } })",
         "keys must be in increasing time order"},
        {"duplicate keys",
         R"({ "bones": [ { "name": "root" } ], "animations": { "a": { "bones": { "root": { "translate": [ { "time": 1 }, { "time": 1 } ] } } } } })",
         "without two at one time"},
        {"negative time",
         R"({ "bones": [ { "name": "root" } ], "animations": { "a": { "bones": { "root": { "scale": [ { "time": -1 } ] } } } } })",
         "a key has a negative time"},
        {"unknown event",
         R"({ "bones": [ { "name": "root" } ], "animations": { "a": { "events": [ { "time": 0, "name": "boom" } ] } } })",
         "names 'boom', which is not an event"},
        {"partial draw order",
         R"({ "bones": [ { "name": "root" } ], "slots": [ { "name": "s", "bone": "root" }, { "name": "t", "bone": "root" } ], "animations": { "a": { "drawOrder": [ { "time": 0, "order": ["s"] } ] } } })",
         "an order must list every slot once"},
        {"wrong type", R"({ "bones": [ { "name": "root", "x": "far" } ] })", "'x' must be a number"},
        {"bad region",
         R"({ "bones": [ { "name": "root" } ], )" + slot +
             R"(, "skins": [ { "name": "default", "attachments": { "s": { "hat": { "region": [0, 0, 0, 4] } } } } ] })",
         "'region' needs a corner at or above 0 and a positive size"},
    };
    for (const Case& c : cases) {
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        auto result = ReadSkeletonJson(bytes, "bad");
        ASSERT_FALSE(result.Ok()) << c.what;
        EXPECT_NE(result.ErrorText().find(c.error), std::string::npos) << c.what << ": " << result.ErrorText();
    }
}

} // namespace
} // namespace skiff::engine::skeleton
