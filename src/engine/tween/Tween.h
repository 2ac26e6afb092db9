#pragma once
// Tween: the weak handle to one tween of the tween service, used to configure, pause, resume and kill it.
// A handle never keeps its tween alive; once the tween has completed or been killed it reads dead and
// every call on it does nothing.

#include "engine/tween/TweenState.h"

#include <functional>
#include <memory>

namespace skiff::engine {

class Tween {
public:
    // An empty handle, dead from the start.
    Tween() = default;
    explicit Tween(std::weak_ptr<detail::TweenState> state) : mState(std::move(state)) {}

    // True from creation until the tween completes or is killed (or its service is gone).
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;

    // ---- Settings: each returns the handle, so they chain ----

    Tween& SetEase(Ease ease);
    // Seconds (in the tween's clock) before the tween starts; only before it has started. The start
    // value is read when the delay is over. Negative or NaN counts as 0.
    Tween& SetDelay(float seconds);
    // count: cycles in all (1 = play once); any negative count loops endlessly; 0 counts as 1.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    // Ties the tween to an object: once the object is destroyed the tween is dropped at its next step
    // without calling its setter or its completion callback. An empty Ref drops the tween likewise.
    Tween& SetTarget(Ref<Object> target);
    Tween& SetUpdate(UpdateTime time);
    // The given end value becomes an offset from the start value (move "by" rather than "to"). Only
    // before the tween has started.
    Tween& SetRelative();
    // Runs from the given value to the current one instead of the other way round. Only before the tween
    // has started.
    Tween& From();
    // Called once, after the final value is set, when the last cycle ends or the tween is killed with
    // Complete::Yes. Never called for a tween killed without completing or dropped with its target.
    Tween& OnComplete(std::function<void()> callback);

    // ---- Control ----

    void Pause();
    void Play();
    // Ends the tween now; with Complete::Yes it first jumps to its final value and runs its completion.
    void Kill(Complete complete = Complete::No);

private:
    // The live state, or null when the tween is dead.
    std::shared_ptr<detail::TweenState> Live() const;

    std::weak_ptr<detail::TweenState> mState;
};

} // namespace skiff::engine
