// Repeating invokes on the game clock.
#include "engine/loop/InvokeScheduler.h"

#include "engine/io/Log.h"
#include "engine/loop/Clock.h"
#include "engine/object/Component.h"

#include <algorithm>
#include <exception>

namespace skiff::engine {

// A std::exception thrown by the callable is logged here and goes no further, so RunDue carries on
// with the remaining schedules and the failing schedule keeps its place for its next period.
void InvokeScheduler::Call(const Schedule& schedule) {
    // Keep the callable alive for the call even if the callback cancels its own schedule.
    auto call = schedule.call;
    try {
        (*call)();
    } catch (const std::exception& error) {
        Log::Exception(std::string("repeating call failed: ") + error.what());
    }
}

void InvokeScheduler::Repeat(Component& owner, std::function<void()> call, float delay, float period) {
    if (!call || owner.IsDestroyed()) return;
    // The callable sits behind a shared pointer, so the copies made by RunDue and Call share one
    // function object and any state it keeps lasts from call to call.
    Schedule schedule{&owner, Ref<Component>(&owner), std::make_shared<std::function<void()>>(std::move(call)),
                      mClock.Time() + std::max(delay, 0.0f), period};
    if (delay <= 0) {
        Call(schedule);
        // The immediate call may have destroyed the owner, so its reference is tested again before
        // the schedule is stored.
        if (period <= 0 || !schedule.ownerRef) return;
        // With no delay and a period of 2 at time 10, the first call runs now and the next is due
        // at 12.
        schedule.next = mClock.Time() + period;
    }
    mSchedules.push_back(std::move(schedule));
}

void InvokeScheduler::CancelAll(Component& owner) {
    for (auto& schedule : mSchedules)
        if (schedule.owner == &owner) schedule.cancelled = true;
    // During RunDue entries are just marked, because erasing them would shift the indices the loop
    // is using; its closing Compact removes them.
    if (!mRunning) Compact();
}

void InvokeScheduler::RunDue() {
    mRunning = true;
    const double now = mClock.Time();
    // Schedules added by callbacks land beyond this count and wait for the next RunDue.
    const size_t count = mSchedules.size();
    for (size_t i = 0; i < count; ++i) {
        // Index access each time: a call may add schedules and move the vector.
        if (mSchedules[i].cancelled) continue;
        if (!mSchedules[i].ownerRef) {
            mSchedules[i].cancelled = true;
            continue;
        }
        if (now < mSchedules[i].next) continue;
        if (mSchedules[i].period <= 0) {
            mSchedules[i].cancelled = true;
        } else {
            // The step is taken from the old due time, not from now. Due at 1.0 with period 0.5
            // and now at 2.2, it runs this frame and moves to 1.5, then to 2.0 and 2.5 in the
            // following frames.
            mSchedules[i].next += mSchedules[i].period;
        }
        // The copy stays valid if the callback adds a schedule and the vector reallocates.
        Schedule copy = mSchedules[i];
        Call(copy);
    }
    mRunning = false;
    Compact();
}

void InvokeScheduler::Compact() {
    std::erase_if(mSchedules, [](const Schedule& schedule) { return schedule.cancelled; });
}

size_t InvokeScheduler::Count() const {
    return static_cast<size_t>(
        std::count_if(mSchedules.begin(), mSchedules.end(), [](const Schedule& s) { return !s.cancelled; }));
}

} // namespace skiff::engine
