// Fuzz target: skeleton data files (".skeleton" JSON). Read with the bundle's bounds; a file the reader
// accepts is then posed by every animation on looping, queued and mixed tracks, with every skin, so accepted
// data can never index past its bones, slots or keys.
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "fuzz/FuzzQuiet.h"

#include <cstdint>
#include <span>

using namespace skiff::engine::skeleton;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto read = ReadSkeletonJson(std::span<const uint8_t>(data, size), "fuzz");
    if (!read.Ok()) return 0;
    const auto& skeletonData = read.Value();
    Skeleton skeleton(skeletonData);
    AnimationState state(skeletonData);
    state.SetDefaultMix(0.1f);
    // A listener is set so that firing events runs through the notification path; what it hears is not
    // judged here.
    state.Listeners().onEvent = [](TrackEntry&, const Event&) {};
    for (const Skin& skin : skeletonData->skins) skeleton.SetSkin(skin.name);
    int track = 0;
    for (const Animation& animation : skeletonData->animations) {
        auto entry = state.SetAnimation(track % 3, animation.name, track % 2 == 0);
        // Thresholds of 0, 0.5 and 1 in turn, so mixes hand discrete keys over at their start, middle
        // and end.
        entry->attachmentThreshold = static_cast<float>(track % 3) * 0.5f;
        entry->drawOrderThreshold = static_cast<float>((track + 1) % 3) * 0.5f;
        state.AddAnimation(track % 3, animation.name, false, -0.5f);
        for (int step = 0; step < 6; ++step) {
            state.Update(step == 5 ? 100.0f : 0.3f);
            skeleton.SetBonesToSetupPose();
            state.Apply(skeleton);
            skeleton.SetFlipX(step % 2 == 1);
            skeleton.UpdateWorldTransform();
        }
        ++track;
    }
    state.ClearTracks();
    skeleton.SetToSetupPose();
    return 0;
}
