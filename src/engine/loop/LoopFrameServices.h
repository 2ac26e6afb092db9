/*
 * Adapts the FrameServices interface to two schedulers and a clock: routine calls go to one
 * scheduler, repeating invokes to the other, and time queries to the clock. It keeps no state of
 * its own beyond the three references.
 */
#pragma once
// The frame services of an app's world, answered by the app's schedulers and clock.

#include "engine/object/FrameServices.h"

namespace skiff::engine {

class Clock;
class InvokeScheduler;
class RoutineScheduler;

class LoopFrameServices final : public FrameServices {
public:
    LoopFrameServices(RoutineScheduler& routines, InvokeScheduler& invokes, const Clock& clock)
        : mRoutines(routines), mInvokes(invokes), mClock(clock) {}

    void StartRoutine(Component& owner, Routine&& routine, std::string name) override;
    void StopRoutine(Component& owner, std::string_view name) override;
    void StopAllRoutines(Component& owner) override;
    void InvokeRepeating(Component& owner, std::function<void()> call, float delay, float period) override;
    void CancelInvokes(Component& owner) override;
    float DeltaTime() const override;
    float UnscaledDeltaTime() const override;

private:
    // These are borrowed, not owned, so the schedulers and the clock must outlive this object.
    RoutineScheduler& mRoutines;
    InvokeScheduler& mInvokes;
    const Clock& mClock;
};

} // namespace skiff::engine
