// The animation state on hand-stepped time: every notification in its order for set, queued, looping,
// cleared and replaced entries; delays, mixing, time scale, events with their values, animations of no
// length, and unknown names.
#include "engine/skeleton/AnimationState.h"
#include "SkeletonFixtures.h"
#include "engine/skeleton/Skeleton.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace skiff::engine::skeleton {
namespace {

using testing::ARM_SKELETON;
using testing::ReadSkeleton;

class AnimationStateTest : public ::testing::Test {
protected:
    AnimationStateTest() {
        auto& listener = state.Listeners();
        listener.onStart = [this](TrackEntry& entry) { Note("start", entry); };
        listener.onInterrupt = [this](TrackEntry& entry) { Note("interrupt", entry); };
        listener.onEnd = [this](TrackEntry& entry) { Note("end", entry); };
        listener.onComplete = [this](TrackEntry& entry) { Note("complete", entry); };
        listener.onEvent = [this](TrackEntry& entry, const Event& event) {
            Note(event.data->name + "(" + std::to_string(event.intValue) + "," + event.stringValue + ")", entry);
        };
    }
    void Note(const std::string& what, const TrackEntry& entry) {
        notes += (notes.empty() ? "" : " ") + what + ":" + entry.AnimationName();
    }
    std::string Take() { return std::exchange(notes, {}); }
    void Steps(int count, float delta) {
        for (int i = 0; i < count; ++i) state.Update(delta);
    }

    std::shared_ptr<const SkeletonData> data = ReadSkeleton(ARM_SKELETON);
    AnimationState state{data};
    std::string notes;
};

TEST_F(AnimationStateTest, QueuedEntryFollowsWithEveryNotificationInOrder) {
    state.SetAnimation(0, "swing", false);
    EXPECT_EQ(Take(), "start:swing");
    state.AddAnimation(0, "step", false, 0);
    EXPECT_EQ(Take(), "") << "a queued entry starts later";
    Steps(3, 0.25f);
    EXPECT_EQ(Take(), "");
    Steps(1, 0.25f);
    // The swing completes at 1 s and the step (queued for the end of its pass) takes over in that update,
    // firing its event keyed at 0.
    EXPECT_EQ(Take(), "complete:swing interrupt:swing end:swing start:step foot(7,left):step");
    Steps(2, 0.25f);
    EXPECT_EQ(Take(), "foot(8,right):step");
    Steps(2, 0.25f);
    EXPECT_EQ(Take(), "foot(7,left):step complete:step");
    Steps(4, 0.25f);
    EXPECT_EQ(Take(), "") << "a finished entry stays without further notifications";
    ASSERT_NE(state.GetCurrent(0), nullptr);
    EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "step");
    state.ClearTrack(0);
    EXPECT_EQ(Take(), "end:step");
    EXPECT_EQ(state.GetCurrent(0), nullptr);
}

TEST_F(AnimationStateTest, LoopingCompletesOncePerPassAndFiresEventsAcrossTheWrap) {
    state.SetAnimation(0, "step", true);
    Take();
    Steps(4, 0.25f);
    // The key at 1 s and the key at 0 of the next pass fall at the same instant: the old pass's events,
    // its completion, then the new pass's.
    EXPECT_EQ(Take(), "foot(7,left):step foot(8,right):step foot(7,left):step complete:step foot(7,left):step");
    Steps(4, 0.25f);
    EXPECT_EQ(Take(), "foot(8,right):step foot(7,left):step complete:step foot(7,left):step");
    state.Update(10);
    EXPECT_EQ(Take(), "foot(8,right):step foot(7,left):step complete:step foot(7,left):step")
        << "one completion for a long update";
}

TEST_F(AnimationStateTest, SettingAnimationsInterruptsDropsTheQueueAndHonoursDelays) {
    state.SetAnimation(0, "swing", true);
    state.AddAnimation(0, "step", false, 0.5f);
    state.Update(0.25f);
    Take();
    state.SetAnimation(0, "idle", true);
    EXPECT_EQ(Take(), "interrupt:swing end:swing start:idle");
    Steps(8, 0.25f);
    EXPECT_EQ(Take(), "complete:idle") << "the dropped queue never starts";

    state.AddAnimation(1, "step", false, 0.5f);
    EXPECT_EQ(Take(), "start:step");
    state.Update(0.25f);
    EXPECT_EQ(Take(), "") << "still waiting out its delay";
    state.Update(0.5f);
    // 0.25 s past the delay: the key at 0 fires now, the one at 0.5 not yet.
    EXPECT_EQ(Take(), "foot(7,left):step");
    EXPECT_NEAR(state.GetCurrent(1)->trackTime, 0.25f, 1e-6);
}

TEST_F(AnimationStateTest, MixingBlendsFromTheOldPoseAndEndsTheOldEntryAfterTheMix) {
    state.SetMix("swing", "idle", 0.5f);
    Skeleton skeleton(data);
    state.SetAnimation(0, "swing", false);
    state.Update(1);
    Take();
    state.SetAnimation(0, "idle", false);
    EXPECT_EQ(Take(), "interrupt:swing start:idle");
    state.Update(0.25f);
    skeleton.SetBonesToSetupPose();
    state.Apply(skeleton);
    // Half way through the mix: the swing holds the arm at 90, the idle at 0.25 s keys -11.25; the blend
    // is their mean.
    EXPECT_NEAR(skeleton.Bones()[1].rotation, (90 - 11.25f) / 2, 1e-3);
    EXPECT_EQ(Take(), "");
    state.Update(0.25f);
    EXPECT_EQ(Take(), "end:swing");
    skeleton.SetBonesToSetupPose();
    state.Apply(skeleton);
    EXPECT_NEAR(skeleton.Bones()[1].rotation, -22.5f, 1e-3);
    EXPECT_EQ(state.GetCurrent(0)->mixingFrom, nullptr);
}

TEST_F(AnimationStateTest, MixedOutAttachmentAndDrawOrderKeysApplyOnlyBelowTheirThresholds) {
    // The blink at 0.3 s shows the open fist in front of the body; it keys the fist hidden at 0.4 s and
    // holds that from 0.5 s. Mixing to the swing (which keys neither) over 1 s, the blink's own time runs
    // on: at a mix of m it is at 0.3 + m.
    struct Case {
        float attachmentThreshold, drawOrderThreshold, mix;
        std::string fist; // the fist slot's attachment; empty for hidden
        std::vector<int> order;
    };
    const Case cases[] = {
        {0.25f, 0.75f, 0.05f, "open", {1, 0}}, // both below: the blink's keys at 0.35 s
        {0.25f, 0.75f, 0.3f, "fist", {1, 0}},  // past the attachment threshold: the setup fist
        {0.25f, 0.75f, 0.8f, "fist", {0, 1}},  // past both: the setup order too
        {0.5f, 0.5f, 0.45f, "", {1, 0}},       // the defaults, just below: the blink has hidden the fist
        {0.5f, 0.5f, 0.5f, "fist", {0, 1}},    // at the threshold the keys no longer apply
        {0, 0, 0.01f, "fist", {0, 1}},         // 0: dropped as the mix starts
        {1, 1, 0.99f, "", {1, 0}},             // 1: kept to the end
    };
    for (const Case& c : cases) {
        AnimationState mixing(data);
        Skeleton skeleton(data);
        auto blink = mixing.SetAnimation(0, "blink", false);
        mixing.Update(0.3f);
        mixing.Apply(skeleton);
        ASSERT_EQ(skeleton.Slots()[1].attachment->name, "open");
        blink->attachmentThreshold = c.attachmentThreshold;
        blink->drawOrderThreshold = c.drawOrderThreshold;
        mixing.SetMix("blink", "swing", 1);
        mixing.SetAnimation(0, "swing", false);
        mixing.Update(c.mix);
        ASSERT_EQ(mixing.GetCurrent(0)->mixingFrom, blink);
        mixing.Apply(skeleton);
        const RegionAttachment* fist = skeleton.Slots()[1].attachment;
        EXPECT_EQ(fist != nullptr ? fist->name : "", c.fist) << "mix " << c.mix;
        EXPECT_EQ(skeleton.DrawOrder(), c.order) << "mix " << c.mix;
    }
}

TEST_F(AnimationStateTest, MixedInAttachmentAndDrawOrderKeysApplyFromTheStartOfTheMix) {
    Skeleton skeleton(data);
    state.SetMix("swing", "blink", 1);
    state.SetAnimation(0, "swing", false);
    state.Update(1);
    state.SetAnimation(0, "blink", false);
    // 0.3 s on: a mix of 0.3, below the outgoing swing's thresholds, and the blink's own keys at 0.3 s
    // show already.
    state.Update(0.3f);
    state.Apply(skeleton);
    EXPECT_EQ(skeleton.Slots()[1].attachment->name, "open");
    EXPECT_EQ(skeleton.DrawOrder(), (std::vector<int>{1, 0}));
}

TEST_F(AnimationStateTest, TimeScalesMultiplyAndBadScalesAreRefused) {
    state.SetAnimation(0, "swing", false)->timeScale = 2;
    state.SetTimeScale(1.5f);
    state.Update(0.2f);
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.6f, 1e-6);
    state.SetTimeScale(-1);
    state.SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(state.TimeScale(), 1.5f);
    state.SetTimeScale(0);
    state.Update(5);
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.6f, 1e-6);
}

TEST_F(AnimationStateTest, AnimationsOfNoLengthCompleteOnceAndUnknownNamesThrow) {
    state.SetAnimation(0, "still", true);
    Steps(5, 0.25f);
    EXPECT_EQ(Take(), "start:still complete:still");
    Skeleton skeleton(data);
    state.Apply(skeleton);
    EXPECT_THROW(state.SetAnimation(0, "fly", false), std::invalid_argument);
    EXPECT_THROW(state.AddAnimation(0, "fly", false, 0), std::invalid_argument);
    EXPECT_THROW(state.SetAnimation(-1, "swing", false), std::invalid_argument);
    EXPECT_EQ(state.GetCurrent(0)->AnimationName(), "still") << "a refused call changes nothing";
    EXPECT_EQ(state.GetCurrent(99), nullptr);
    EXPECT_EQ(Take(), "");
}

TEST_F(AnimationStateTest, ListenersMaySetAnimationsFromTheirCalls) {
    state.Listeners().onComplete = [this](TrackEntry& entry) {
        Note("complete", entry);
        if (entry.AnimationName() == "swing") state.SetAnimation(0, "step", false);
    };
    state.SetAnimation(0, "swing", false);
    state.Update(1);
    EXPECT_EQ(Take(), "start:swing complete:swing interrupt:swing end:swing start:step");
    state.Update(0.1f);
    EXPECT_EQ(Take(), "foot(7,left):step");
}

} // namespace
} // namespace skiff::engine::skeleton
