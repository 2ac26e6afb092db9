// Frame time in real-time and fixed-step modes.
#include "engine/loop/Clock.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace skiff::engine {

// Produces each frame's time step, measured or fixed, and adds it to the scaled and unscaled
// totals.
Clock::Clock() : mStart(SteadyClock::now()), mLastTick(mStart) {}

void Clock::SetFixedStep(float seconds) {
    mMode = Mode::FixedStep;
    // Zero, negative and NaN steps all fall back to a thirtieth of a second.
    mFixedStep = seconds > 0 ? seconds : 1.0f / 30.0f;
}

void Clock::SetTimeScale(double scale) {
    // Tested as a double, before narrowing to float could turn a large value into infinity.
    if (!std::isfinite(scale) || scale < 0 || scale > std::numeric_limits<float>::max())
        throw std::invalid_argument("time scale must be a finite number of 0 or more, got " + std::to_string(scale));
    mTimeScale = static_cast<float>(scale);
}

void Clock::SetRealTime() {
    mMode = Mode::RealTime;
    // Restarts the measurement, so time spent in fixed-step mode is not counted in the next step.
    mLastTick = SteadyClock::now();
}

void Clock::Tick() {
    float realStep;
    if (mMode == Mode::FixedStep) {
        realStep = mFixedStep;
        mFixedRealTime += mFixedStep;
    } else {
        if (mTargetFrameRate > 0) {
            auto frame = std::chrono::duration_cast<SteadyClock::duration>(
                std::chrono::duration<double>(1.0 / mTargetFrameRate));
            // Counted from the last tick, so work already done shortens the wait: at 50 frames per
            // second, 8 ms of work leaves 12 ms.
            auto due = mLastTick + frame;
            if (SteadyClock::now() < due) std::this_thread::sleep_until(due);
        }
        auto now = SteadyClock::now();
        realStep = std::chrono::duration<float>(now - mLastTick).count();
        mLastTick = now;
        // The last tick has already moved on, so the excess is dropped, not carried over: a
        // 2-second pause advances a third of a second.
        if (realStep > MAX_REAL_STEP) realStep = MAX_REAL_STEP;
    }
    ++mFrameCount;
    mUnscaledDeltaTime = realStep;
    mUnscaledTime += realStep;
    mDeltaTime = realStep * mTimeScale;
    mTime += mDeltaTime;
}

double Clock::RealtimeSinceStartup() const {
    if (mMode == Mode::FixedStep) return mFixedRealTime;
    return std::chrono::duration<double>(SteadyClock::now() - mStart).count();
}

} // namespace skiff::engine
