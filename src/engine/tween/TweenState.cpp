// Stepping one tween through its delay, its cycles and its end.
#include "engine/tween/TweenState.h"

#include <cmath>

namespace skiff::engine::detail {

bool TweenState::StartIfNeeded() {
    // The getter is a call out too: never on a destroyed target.
    if (TargetLost()) dead = true;
    if (!dead && !started) {
        started = true;
        CaptureStart();
        if (TargetLost()) dead = true;
    }
    return !dead;
}

bool TweenState::SetFraction(float fraction) {
    // The target is checked before every call out: a setter on a destroyed object must never run.
    if (TargetLost()) {
        dead = true;
        return false;
    }
    ApplyFraction(fraction);
    return !dead;
}

void TweenState::Advance(float deltaTime) {
    if (dead) return;
    if (TargetLost()) {
        dead = true;
        return;
    }
    if (paused) return;
    // A negative or NaN frame time would run the tween backwards or poison its clock.
    double step = deltaTime > 0.0f ? deltaTime : 0.0;
    if (delayLeft > 0.0f) {
        delayLeft -= static_cast<float>(step);
        if (delayLeft > 0.0f) return;
        // What is left of this frame after the delay counts towards the tween.
        step = -delayLeft;
        delayLeft = 0.0f;
    }
    if (!StartIfNeeded()) return;
    // A tween of no duration has nothing to play, whatever its loops: it ends at once rather than spin.
    if (!(duration > 0.0f)) {
        Finish();
        return;
    }
    elapsed += step;
    double cycleLength = duration;
    if (loops > 0 && elapsed >= cycleLength * loops) {
        Finish();
        return;
    }
    if (loops < 0) {
        // Endless loops keep only the position within a forward-and-back pair of cycles, so the clock
        // never grows until it loses precision, and the yoyo direction is kept.
        elapsed = std::fmod(elapsed, 2.0 * cycleLength);
    }
    double cycle = std::floor(elapsed / cycleLength);
    float progress = static_cast<float>((elapsed - cycle * cycleLength) / cycleLength);
    bool backward = loopType == LoopType::Yoyo && std::fmod(cycle, 2.0) == 1.0;
    SetFraction(EaseValue(ease, backward ? 1.0f - progress : progress));
}

void TweenState::Finish() {
    if (dead) return;
    if (TargetLost()) {
        dead = true;
        return;
    }
    if (!StartIfNeeded()) return;
    bool endsBackward = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
    if (!SetFraction(endsBackward ? 0.0f : 1.0f)) return;
    // Dead before the callback: its handle reads dead inside it, and a kill from inside cannot complete
    // the tween a second time. The callback is moved out so that its captures are released after it.
    dead = true;
    if (onComplete && !TargetLost()) {
        std::function<void()> callback = std::move(onComplete);
        onComplete = nullptr;
        callback();
    }
}

} // namespace skiff::engine::detail
