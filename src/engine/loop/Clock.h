#pragma once
// Clock: the frame's time. Scaled game time and unscaled real time, a time scale, and either real
// elapsed time (capped by the target frame rate) or a fixed step per frame for tests and benchmarks.

#include <chrono>
#include <cstdint>

namespace skiff::engine {

class Clock {
public:
    enum class Mode { RealTime, FixedStep };

    Clock();

    // Advances to the next frame. In real-time mode it first waits out the rest of the frame's share of
    // the target frame rate (when one is set), then measures the real time that passed.
    void Tick();

    void SetFixedStep(float seconds); // switches to fixed-step mode
    void SetRealTime();               // switches to real-time mode
    Mode GetMode() const { return mMode; }
    float FixedStep() const { return mFixedStep; }

    // Frames per second the real-time clock paces to; 0 or less: no cap.
    void SetTargetFrameRate(int framesPerSecond) { mTargetFrameRate = framesPerSecond; }
    int TargetFrameRate() const { return mTargetFrameRate; }

    float TimeScale() const { return mTimeScale; }
    // Throws std::invalid_argument for a scale that is negative, not finite or too large for the clock,
    // leaving the scale unchanged: one NaN would otherwise stop game time for good.
    void SetTimeScale(double scale);

    // Game time, scaled; seconds since the first frame.
    double Time() const { return mTime; }
    float DeltaTime() const { return mDeltaTime; }
    // Real time, unscaled.
    double UnscaledTime() const { return mUnscaledTime; }
    float UnscaledDeltaTime() const { return mUnscaledDeltaTime; }
    // Real seconds since the clock was made, read now (not at the frame's start).
    double RealtimeSinceStartup() const;
    uint64_t FrameCount() const { return mFrameCount; }

private:
    using SteadyClock = std::chrono::steady_clock;

    Mode mMode = Mode::RealTime;
    float mFixedStep = 1.0f / 30.0f;
    int mTargetFrameRate = 0;
    float mTimeScale = 1;
    double mTime = 0;
    float mDeltaTime = 0;
    double mUnscaledTime = 0;
    float mUnscaledDeltaTime = 0;
    double mFixedRealTime = 0;
    uint64_t mFrameCount = 0;
    SteadyClock::time_point mStart;
    SteadyClock::time_point mLastTick;
    // Real steps longer than this are cut, so a pause in a debugger does not fire every timer at once.
    static constexpr float MAX_REAL_STEP = 1.0f / 3.0f;
};

} // namespace skiff::engine
