#pragma once
// The inside of one tween, shared by the service (which owns it) and the weak handles (which configure
// it): its settings, its progress, and the typed start and end values behind a getter/setter pair.

#include "engine/base/Math.h"
#include "engine/object/Object.h"
#include "engine/tween/Ease.h"

#include <concepts>
#include <functional>
#include <optional>
#include <utility>

namespace skiff::engine {

// What happens when a tween with loops reaches the end of a cycle: start over from the start value, or
// play the next cycle backwards (and the one after forwards again).
enum class LoopType { Restart, Yoyo };

// Which clock drives a tween: game time (stops while the game's time scale is 0) or real time.
enum class UpdateTime { Scaled, Unscaled };

// Whether killing a tween first takes it to its end value and runs its completion callback.
enum class Complete { No, Yes };

// The value types a tween can drive. Vectors interpolate each component on its own, so Euler angles
// from 350 to 10 degrees turn back through 340 rather than wrapping forwards.
template <typename T>
concept TweenValue =
    std::same_as<T, float> || std::same_as<T, Vector2> || std::same_as<T, Vector3> || std::same_as<T, Color>;

namespace detail {

class TweenState {
public:
    TweenState() = default;
    virtual ~TweenState() = default;
    TweenState(const TweenState&) = delete;
    TweenState& operator=(const TweenState&) = delete;

    // Moves the tween on by one frame's time. Reads the start value on the first advance after the delay,
    // sets the value, and on reaching the end of the last cycle finishes the tween (see Finish). Does
    // nothing to a dead or paused tween; a tween whose target is gone dies without calling anything.
    void Advance(float deltaTime);

    // Takes the tween to the value at the end of its last cycle (the end value; the start value for a yoyo
    // with an even number of cycles; the end value for endless loops), marks it dead, then calls its
    // completion callback once. A dead tween, or one whose target is gone, is only marked dead.
    void Finish();

    bool TargetLost() const { return hasTarget && !target; }

    // ---- Settings (written through the handle before or while the tween runs) ----
    Ease ease = DEFAULT_EASE;
    float duration = 0;
    int loops = 1; // cycles in all; negative means endless
    LoopType loopType = LoopType::Restart;
    UpdateTime updateTime = UpdateTime::Scaled;
    bool relative = false; // the given end is an offset from the start
    bool from = false;     // run from the given value to the current one
    std::function<void()> onComplete;
    bool hasTarget = false;
    Ref<Object> target;

    // ---- Progress ----
    float delayLeft = 0;
    bool started = false;
    bool paused = false;
    bool dead = false;  // completed or killed: never advanced again, removed by the service
    double elapsed = 0; // time since the start, in the tween's clock

protected:
    // Reads the current value (or takes the explicit start) and settles the start and end values.
    virtual void CaptureStart() = 0;
    // Sets the value at an eased fraction of the way; exactly the start at 0 and exactly the end at 1.
    virtual void ApplyFraction(float fraction) = 0;

private:
    // Starts the tween if needed, then sets the value; false when the tween died on the way (its target
    // went, or a callback killed it).
    bool StartIfNeeded();
    bool SetFraction(float fraction);
};

inline float AddTweenValues(float a, float b) { return a + b; }
inline Vector2 AddTweenValues(Vector2 a, Vector2 b) { return a + b; }
inline Vector3 AddTweenValues(Vector3 a, Vector3 b) { return a + b; }
inline Color AddTweenValues(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }

template <TweenValue T>
class ValueTweenState final : public TweenState {
public:
    ValueTweenState(std::function<T()> getter, std::function<void(T)> setter, std::optional<T> start, T end)
        : mGetter(std::move(getter)), mSetter(std::move(setter)), mGivenStart(std::move(start)), mGivenEnd(end) {}

protected:
    void CaptureStart() override {
        T current = mGivenStart ? *mGivenStart : mGetter();
        T end = relative ? AddTweenValues(current, mGivenEnd) : mGivenEnd;
        mStart = from ? end : current;
        mEnd = from ? current : end;
    }

    void ApplyFraction(float fraction) override {
        if (fraction <= 0.0f)
            mSetter(mStart);
        else if (fraction >= 1.0f)
            mSetter(mEnd);
        else
            mSetter(Lerp(mStart, mEnd, fraction));
    }

private:
    std::function<T()> mGetter;
    std::function<void(T)> mSetter;
    std::optional<T> mGivenStart;
    T mGivenEnd;
    T mStart{};
    T mEnd{};
};

} // namespace detail
} // namespace skiff::engine
