// The world's frame services forwarded to the app's routine and invoke schedulers and its clock.
#include "engine/loop/LoopFrameServices.h"

#include "engine/loop/Clock.h"
#include "engine/loop/InvokeScheduler.h"
#include "engine/loop/RoutineScheduler.h"

namespace skiff::engine {

// Ownership of the routine and its name moves to the scheduler, which runs the routine up to its
// first wait before this returns, so its opening steps happen inside the caller's call.
void LoopFrameServices::StartRoutine(Component& owner, Routine&& routine, std::string name) {
    mRoutines.Start(owner, std::move(routine), std::move(name));
}

// Stops each running routine of this owner whose name matches exactly; several may share a name.
void LoopFrameServices::StopRoutine(Component& owner, std::string_view name) { mRoutines.Stop(owner, name); }

void LoopFrameServices::StopAllRoutines(Component& owner) { mRoutines.StopAll(owner); }

// With no delay, the callable runs before this returns.
void LoopFrameServices::InvokeRepeating(Component& owner, std::function<void()> call, float delay, float period) {
    mInvokes.Repeat(owner, std::move(call), delay, period);
}

void LoopFrameServices::CancelInvokes(Component& owner) { mInvokes.CancelAll(owner); }

float LoopFrameServices::DeltaTime() const { return mClock.DeltaTime(); }

float LoopFrameServices::UnscaledDeltaTime() const { return mClock.UnscaledDeltaTime(); }

} // namespace skiff::engine
