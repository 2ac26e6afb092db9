// The weak tween handle: every call reaches the tween only while it is alive.
#include "engine/tween/Tween.h"

namespace skiff::engine {

// Returns an owning pointer, so the state outlives the calling method even if its other owners let
// go meanwhile. A state marked dead may still be held elsewhere and counts as gone.
std::shared_ptr<detail::TweenState> Tween::Live() const {
    std::shared_ptr<detail::TweenState> state = mState.lock();
    if (state == nullptr || state->dead) return nullptr;
    return state;
}

bool Tween::IsActive() const { return Live() != nullptr; }

bool Tween::IsPlaying() const {
    auto state = Live();
    return state != nullptr && !state->paused;
}

// Like the other setters, returns the handle even when the tween is gone, so a chain of calls
// simply does nothing then.
Tween& Tween::SetEase(Ease ease) {
    if (auto state = Live()) state->ease = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    auto state = Live();
    // Ignored once the tween has started. A negative or NaN delay fails the comparison and becomes
    // 0.
    if (state != nullptr && !state->started) state->delayLeft = seconds > 0.0f ? seconds : 0.0f;
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto state = Live()) {
        // Any negative count is stored as -1 and 0 as 1: -5 gives -1, 3 stays 3.
        state->loops = count < 0 ? -1 : (count == 0 ? 1 : count);
        state->loopType = type;
    }
    return *this;
}

Tween& Tween::SetTarget(Ref<Object> target) {
    if (auto state = Live()) {
        state->hasTarget = true;
        state->target = std::move(target);
    }
    return *this;
}

Tween& Tween::SetUpdate(UpdateTime time) {
    if (auto state = Live()) state->updateTime = time;
    return *this;
}

Tween& Tween::SetRelative() {
    auto state = Live();
    if (state != nullptr && !state->started) state->relative = true;
    return *this;
}

Tween& Tween::From() {
    auto state = Live();
    if (state != nullptr && !state->started) state->from = true;
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto state = Live()) state->onComplete = std::move(callback);
    return *this;
}

void Tween::Pause() {
    if (auto state = Live()) state->paused = true;
}

void Tween::Play() {
    if (auto state = Live()) state->paused = false;
}

void Tween::Kill(Complete complete) {
    auto state = Live();
    if (state == nullptr) return;
    // Either finishes the tween through its state or just marks it dead, after which Live returns
    // null for every handle to it.
    if (complete == Complete::Yes)
        state->Finish();
    else
        state->dead = true;
}

} // namespace skiff::engine
