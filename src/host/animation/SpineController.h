#pragma once
// SpineController: the script-facing control of the skeleton graphic on its object. It plays and queues
// named animations on tracks, flips and pauses the skeleton, fades its colour, and hands the animation
// state's start, interrupt, end, complete and event notifications to script callbacks.

#include "engine/lua/ScriptFunction.h"
#include "engine/object/ScreenObject.h"
#include "engine/skeleton/SkeletonGraphic.h"

#include <memory>
#include <string>

namespace skiff::host {

class SpineController : public engine::Component {
    SKIFF_COMPONENT(SpineController)
public:
    using TrackEntryPtr = std::shared_ptr<engine::skeleton::TrackEntry>;

    engine::Ref<engine::skeleton::SkeletonGraphic> spine;
    engine::skeleton::AnimationState* anim = nullptr; // owned by the graphic; valid while `spine` is
    bool flipx = false;
    bool flipy = false;
    engine::lua::ScriptFunction onComplete;
    engine::lua::ScriptFunction onStart;
    engine::lua::ScriptFunction onInterrupt;
    engine::lua::ScriptFunction onEnd;
    engine::lua::ScriptFunction onEvent;

    engine::skeleton::SkeletonGraphic* Spine() const { return spine.Get(); }

    // The track operations throw std::invalid_argument for an unknown animation name or a bad track
    // index (a script sees the error). Without a usable skeleton graphic they do nothing and return none.
    void Play(const std::string& aniname, bool loop);
    void AddAnim(const std::string& aniname, bool loop, float delay);
    TrackEntryPtr Play_Track(const std::string& aniname, bool loop, int track);
    TrackEntryPtr AddAnim_Track(const std::string& aniname, bool loop, float delay, int track);
    TrackEntryPtr Current(int track) const;
    void Clear(int track);
    void SetupPose();
    void Pause();
    void Reboot();
    void SetRay(bool flag);
    void SetTimeUnscale(bool flag);
    void SpineDoFade(float r, float g, float b, float a, float time);
    void SetFlipX(bool flag);
    void SetFlipY(bool flag);

    float GetTimeScale() const;
    void SetTimeScale(float scale);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // The state while the graphic lives; nullptr otherwise.
    engine::skeleton::AnimationState* State() const;
    void Subscribe();
};

} // namespace skiff::host
