#pragma once
// TweenService: the tweens of one application. Tweens drive a value (float, 2D or 3D vector, colour) from a
// start to an end through a getter/setter pair, so they serve any component field without knowing it.
// The frame loop advances the service once per frame, after the repeating invokes and before LateUpdate.

#include "engine/tween/Tween.h"
#include "engine/tween/TweenState.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace skiff::engine {

class TweenService {
public:
    TweenService() = default;
    ~TweenService();
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    // A tween from the value the getter reads when the tween starts (after its delay) to `end` over
    // `duration` seconds, with the default ease. The tween takes its first step at the next Advance,
    // including when it is created from inside a callback of an Advance. A duration of 0 or less sets the
    // end value and completes at that first step. Throws std::invalid_argument for a missing getter or
    // setter.
    template <TweenValue T>
    Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter,
             T end, float duration) {
        if (!getter) ThrowMissing("getter");
        if (!setter) ThrowMissing("setter");
        return Add(
            std::make_shared<detail::ValueTweenState<T>>(std::move(getter), std::move(setter), std::nullopt, end),
            duration);
    }

    // A tween between two given values; nothing is read. Throws std::invalid_argument for a missing setter.
    template <TweenValue T>
    Tween FromTo(std::type_identity_t<std::function<void(T)>> setter, T start, T end, float duration) {
        if (!setter) ThrowMissing("setter");
        return Add(std::make_shared<detail::ValueTweenState<T>>(nullptr, std::move(setter), start, end), duration);
    }

    // One frame: every tween steps by the frame's game time, or by its real time for tweens updated in
    // unscaled time, in creation order. Callbacks may create and kill tweens freely: a tween killed during
    // the frame is not stepped after its kill, and one created during it waits for the next Advance.
    // An exception that leaves a setter or a completion callback is logged as an error and kills that
    // tween only. Called again from inside one of its own callbacks it does nothing.
    void Advance(float deltaTime, float unscaledDeltaTime);

    // Kills every tween whose target is `target` (see Tween::Kill); returns how many were killed.
    size_t KillTweensOf(const Object& target, Complete complete = Complete::No);
    // Kills every tween, the ones created during the current Advance included.
    void KillAll(Complete complete = Complete::No);

    // Whether a live tween has `target` as its target.
    bool IsTweening(const Object& target) const;
    // Tweens neither completed nor killed.
    size_t ActiveCount() const;

private:
    using StatePointer = std::shared_ptr<detail::TweenState>;

    Tween Add(StatePointer state, float duration);
    [[noreturn]] static void ThrowMissing(const char* what);
    // Kills (or completes) one tween, turning an exception of its callbacks into a log line.
    static void KillGuarded(detail::TweenState& state, Complete complete);
    // Removes dead tweens. Never called while a list is being walked.
    void Sweep();

    std::vector<StatePointer> mTweens;
    // Tweens created during an Advance; they join mTweens when it ends.
    std::vector<StatePointer> mStarting;
    bool mAdvancing = false;
};

} // namespace skiff::engine
