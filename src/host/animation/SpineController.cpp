// The skeleton controller's operations on the graphic's animation state, and its script callbacks.
#include "host/animation/SpineController.h"

#include "engine/loop/App.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

using engine::skeleton::AnimationState;
using engine::skeleton::SkeletonGraphic;
using engine::skeleton::TrackEntry;

// Lets scripts drive the SkeletonGraphic on the same object. Awake finds the graphic, keeps a
// pointer to its animation state and subscribes to it. Track and time-scale calls go through
// State(), which returns that pointer only while the graphic lives and still reports the same
// state; otherwise they do nothing or return a neutral value. Calls that need just the graphic
// check its reference instead. Notifications run the other way, from the state's listener to the
// script callbacks, until OnDestroy disconnects them.
void SpineController::Awake() {
    SkeletonGraphic* graphic = GetScreenObject().GetComponent<SkeletonGraphic>();
    spine = engine::Ref<SkeletonGraphic>(graphic);
    if (graphic == nullptr || !graphic->Initialize(false)) return;
    anim = graphic->GetAnimationState();
    Subscribe();
}

// Needs anim to be set, since it is used unchecked; Awake calls this only after the graphic has
// initialised.
void SpineController::Subscribe() {
    AnimationState::Listener& listener = anim->Listeners();
    // Each notification holds the entry alive for the call: a callback may clear its track.
    auto forward = [this](engine::lua::ScriptFunction SpineController::*callback, const char* name) {
        // Captures which member to read, not the function it holds now, so a callback that a
        // script assigns or replaces after Awake is picked up at the next notification.
        return [this, callback, name](TrackEntry& entry) {
            const engine::lua::ScriptFunction& function = this->*callback;
            if (function) ReportScriptCall(function.Call(entry.shared_from_this()), *this, name);
        };
    };
    listener.onStart = forward(&SpineController::onStart, "onStart");
    listener.onInterrupt = forward(&SpineController::onInterrupt, "onInterrupt");
    listener.onEnd = forward(&SpineController::onEnd, "onEnd");
    listener.onComplete = forward(&SpineController::onComplete, "onComplete");
    // Written out separately because this notification also carries the event, which the shared
    // helper has no parameter for.
    listener.onEvent = [this](TrackEntry& entry, const engine::skeleton::Event& event) {
        if (onEvent) ReportScriptCall(onEvent.Call(entry.shared_from_this(), event), *this, "onEvent");
    };
}

void SpineController::OnDestroy() {
    // The listener's closures hold this component's address, so they must be removed before it
    // goes. This has to come before anim is cleared, because State() compares against it.
    if (AnimationState* state = State()) state->Listeners() = {};
    anim = nullptr;
    onComplete.Release();
    onStart.Release();
    onInterrupt.Release();
    onEnd.Release();
    onEvent.Release();
}

AnimationState* SpineController::State() const {
    SkeletonGraphic* graphic = spine.Get();
    // The stored pointer is only compared here, not followed, so the test holds even if the
    // graphic has since dropped that state.
    if (graphic == nullptr || graphic->GetAnimationState() != anim) return nullptr;
    return anim;
}

// Uses track 0 and discards the entry; a caller that needs the entry uses Play_Track.
void SpineController::Play(const std::string& aniname, bool loop) { Play_Track(aniname, loop, 0); }

void SpineController::AddAnim(const std::string& aniname, bool loop, float delay) {
    AddAnim_Track(aniname, loop, delay, 0);
}

SpineController::TrackEntryPtr SpineController::Play_Track(const std::string& aniname, bool loop, int track) {
    AnimationState* state = State();
    // Without a state the name and track are not checked either, so a wrong name raises no error
    // here.
    if (state == nullptr) return nullptr;
    TrackEntryPtr entry = state->SetAnimation(track, aniname, loop);
    // The new pose shows in this frame's mesh, not a frame late.
    if (SkeletonGraphic* graphic = spine.Get()) graphic->Pose();
    return entry;
}

SpineController::TrackEntryPtr SpineController::AddAnim_Track(const std::string& aniname, bool loop, float delay,
                                                              int track) {
    AnimationState* state = State();
    return state != nullptr ? state->AddAnimation(track, aniname, loop, delay) : nullptr;
}

SpineController::TrackEntryPtr SpineController::Current(int track) const {
    AnimationState* state = State();
    return state != nullptr ? state->GetCurrent(track) : nullptr;
}

void SpineController::Clear(int track) {
    if (AnimationState* state = State()) state->ClearTrack(track);
}

void SpineController::SetupPose() {
    SkeletonGraphic* graphic = spine.Get();
    if (graphic == nullptr || graphic->GetSkeleton() == nullptr) return;
    // Resets the slots only and leaves the bones as they are. The skeleton is changed behind the
    // graphic's back, so the graphic must then be told that its vertices are out of date.
    graphic->GetSkeleton()->SetSlotsToSetupPose();
    graphic->SetVerticesDirty();
}

void SpineController::Pause() {
    // Sets a flag on the graphic and leaves the time scale alone, so after Reboot the animation
    // goes on at the speed set before.
    if (SkeletonGraphic* graphic = spine.Get()) graphic->freeze = true;
}

void SpineController::Reboot() {
    if (SkeletonGraphic* graphic = spine.Get()) graphic->freeze = false;
}

void SpineController::SetRay(bool flag) {
    if (SkeletonGraphic* graphic = spine.Get()) graphic->SetRaycastTarget(flag);
}

void SpineController::SetTimeUnscale(bool flag) {
    if (SkeletonGraphic* graphic = spine.Get())
        graphic->SetUpdateMode(flag ? engine::AnimatorUpdateMode::UnscaledTime : engine::AnimatorUpdateMode::Normal);
}

void SpineController::SpineDoFade(float r, float g, float b, float a, float time) {
    SkeletonGraphic* graphic = spine.Get();
    if (graphic == nullptr) return;
    // The tween can outlast this call and this component, so its closures capture a checked
    // reference to the graphic and not `this`. Once the graphic is gone, the getter answers white
    // and the setter does nothing.
    engine::Ref<SkeletonGraphic> target(graphic);
    GetApp()
        .Tweens()
        .To<engine::Color>(
            [target] { return target.Get() != nullptr ? target.Get()->GetColor() : engine::Color::White(); },
            [target](engine::Color color) {
                if (SkeletonGraphic* shown = target.Get()) shown->SetColor(color);
            },
            engine::Color{r, g, b, a}, time)
        .SetTarget(engine::Ref<engine::Object>(graphic));
}

void SpineController::SetFlipX(bool flag) {
    // A repeated value returns here, which spares the skeleton a needless new pose.
    if (flag == flipx) return;
    flipx = flag;
    SkeletonGraphic* graphic = spine.Get();
    if (graphic == nullptr || graphic->GetSkeleton() == nullptr) return;
    graphic->GetSkeleton()->SetFlipX(flag);
    // Posed at once, as in Play_Track, so the flip does not wait for the next animation step.
    graphic->Pose();
}

void SpineController::SetFlipY(bool flag) {
    if (flag == flipy) return;
    flipy = flag;
    SkeletonGraphic* graphic = spine.Get();
    if (graphic == nullptr || graphic->GetSkeleton() == nullptr) return;
    graphic->GetSkeleton()->SetFlipY(flag);
    graphic->Pose();
}

float SpineController::GetTimeScale() const {
    AnimationState* state = State();
    // Without a state the answer is 1, the normal speed, so a script can still multiply or divide
    // by it.
    return state != nullptr ? state->TimeScale() : 1.0f;
}

void SpineController::SetTimeScale(float scale) {
    if (AnimationState* state = State()) state->SetTimeScale(scale);
}

} // namespace skiff::host
