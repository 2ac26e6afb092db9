// Frame running on a manual clock for tests.
#include "support/Harness.h"

#include <chrono>
#include <thread>

namespace skiff::testing {

// Drives the app one frame at a time on a fixed-step clock, so game time follows the number of
// frames and not the machine's speed. RunFor and RunUntil measure that clock and also stop at a
// million frames, so a clock that stands still cannot hang a test. RunUntilReal takes its limit
// from the steady clock instead.
Harness::Harness(float step) { mApp.GetClock().SetFixedStep(step); }

void Harness::RunFrames(int count) {
    for (int i = 0; i < count; ++i) mApp.Frame();
}

void Harness::RunFor(double seconds) {
    // The slack absorbs rounding: ten double steps of 0.1 add up to just under 1, which would
    // otherwise cost an eleventh frame.
    double end = mApp.GetClock().Time() + seconds - 1e-9;
    for (int guard = 0; guard < 1'000'000 && mApp.GetClock().Time() < end; ++guard) mApp.Frame();
}

bool Harness::RunUntil(const std::function<bool()>& predicate, double limitSeconds) {
    double end = mApp.GetClock().UnscaledTime() + limitSeconds;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        if (predicate()) return true;
        if (mApp.GetClock().UnscaledTime() >= end) return false;
        mApp.Frame();
    }
    return predicate();
}

bool Harness::RunUntilReal(const std::function<bool()>& predicate, double wallSeconds, double pauseSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    auto pause = std::chrono::duration<double>(pauseSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        mApp.Frame();
        std::this_thread::sleep_for(pause);
    }
    // The time can run out during the last sleep, so that frame's effect still gets one look.
    return predicate();
}

} // namespace skiff::testing
