#pragma once
// The test harness: an App on a manual clock (a fixed step per frame), so "after 10 seconds" costs no
// real time, and bounded ways to run it.

#include "engine/assembly/GameApp.h"

#include <functional>

namespace skiff::testing {

class Harness {
public:
    explicit Harness(float step = 1.0f / 30.0f);

    engine::App& GetApp() { return mApp; }
    engine::World& GetWorld() { return mApp.GetWorld(); }
    engine::Clock& GetClock() { return mApp.GetClock(); }

    void RunFrames(int count);
    // Runs frames until at least `seconds` of game time have passed.
    void RunFor(double seconds);
    // Runs frames until the predicate holds, at most `limitSeconds` of game time (and never more than
    // a million frames). Returns whether it held.
    bool RunUntil(const std::function<bool()>& predicate, double limitSeconds);
    // For waits on other threads (a web request, a socket): runs frames, still on the manual clock, but
    // sleeps `pause` of real time between them, until the predicate holds or `wallSeconds` of real time
    // pass. Returns whether it held.
    bool RunUntilReal(const std::function<bool()>& predicate, double wallSeconds, double pauseSeconds = 0.001);

private:
    engine::GameApp mApp;
};

} // namespace skiff::testing
