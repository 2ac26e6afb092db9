// Step sequences: their awaitables and the scheduler that resumes them.
#include "engine/loop/RoutineScheduler.h"

#include "engine/io/Log.h"
#include "engine/loop/Clock.h"
#include "engine/object/Component.h"
#include "engine/object/ScreenObject.h"

#include <algorithm>

namespace skiff::engine {

// ---- Routine plumbing ----

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
    // Runs when a routine reaches its end. A nested routine hands control straight to the one
    // awaiting it, and the task's current handle moves back outward first, so the next wait
    // resumes the right frame. The outermost routine has no continuation, and the no-op handle
    // returns control to RoutineScheduler::Resume.
    auto& promise = finished.promise();
    if (promise.continuation) {
        promise.task->current = promise.continuation;
        return promise.continuation;
    }
    return std::noop_coroutine();
}

// Starts a nested routine inside the task of the awaiting one. Sharing the task pointer lets a
// wait at any depth record itself on the same task, and current then names the innermost frame,
// which is the one to resume.
std::coroutine_handle<> Routine::await_suspend(Handle outer) noexcept {
    RoutineTask* task = outer.promise().task;
    mHandle.promise().task = task;
    mHandle.promise().continuation = outer;
    task->current = mHandle;
    return mHandle;
}

namespace {

RoutineTask& TaskOf(Routine::Handle routine) { return *routine.promise().task; }

// The frame in which the wait began is stamped by the scheduler when the resume returns (it knows the
// frame without a trip through the clock).
void Wait(RoutineTask& task, WaitKind kind) { task.wait = kind; }

} // namespace

void NextFrame::await_suspend(Routine::Handle routine) const noexcept { Wait(TaskOf(routine), WaitKind::NextFrame); }

void EndOfFrame::await_suspend(Routine::Handle routine) const noexcept { Wait(TaskOf(routine), WaitKind::EndOfFrame); }

void Seconds::await_suspend(Routine::Handle routine) const noexcept {
    RoutineTask& task = TaskOf(routine);
    Wait(task, WaitKind::GameTime);
    // The due time is absolute on the game clock: waiting 0.5 seconds at time 3.0 is due in the
    // first frame whose time is at least 3.5.
    task.waitUntil = task.scheduler->GetClock().Time() + seconds;
}

void RealSeconds::await_suspend(Routine::Handle routine) const noexcept {
    RoutineTask& task = TaskOf(routine);
    Wait(task, WaitKind::RealTime);
    task.waitUntil = task.scheduler->GetClock().UnscaledTime() + seconds;
}

void Until::await_suspend(Routine::Handle routine) noexcept {
    RoutineTask& task = TaskOf(routine);
    Wait(task, WaitKind::Predicate);
    // The predicate moves from the awaitable into the task, where ResumeFrameWaits can call it
    // without entering the coroutine.
    task.predicate = std::move(predicate);
}

// ---- Scheduler ----

RoutineScheduler::RoutineScheduler(const Clock& clock) : mClock(clock) {}

RoutineScheduler::~RoutineScheduler() = default;

// Runs a task up to its next wait or its end, then settles what happened meanwhile. Callers raise
// mPassDepth first, so that a Stop or Start made by the routine cannot erase the task while it is
// in use here.
[[gnu::always_inline]] inline void RoutineScheduler::Resume(RoutineTask& task) {
    // Dropping the finished predicate releases whatever it captured before the routine goes on.
    if (task.wait == WaitKind::Predicate) task.predicate = nullptr;
    task.wait = WaitKind::None;
    task.running = true;
    task.current.resume();
    task.running = false;
    // Stamped after the resume, so a wait begun in frame 7 carries 7. ResumeFrameWaits passes over
    // it until frame 8, while an end-of-frame wait stamped 7 is still due at the end of frame 7.
    task.waitFrame = mClock.FrameCount();
    // A wait for the end of the frame that begins during the end-of-frame pass is due at the end of the
    // next frame.
    if (task.wait == WaitKind::EndOfFrame && mInEndOfFrame) task.waitFrame += 1;
    // The routine was stopped while it ran, so Finish left its frames alone; now that it is
    // suspended they can be destroyed.
    if (task.stopped) {
        task.top.Reset();
        return;
    }
    if (!task.top.Done()) return;
    MarkStopped(task);
    {
        // An exception from a nested routine is rethrown in its awaiter by await_resume, so what
        // is found here has left the outermost routine. It must be read before Reset destroys the
        // promise that holds it.
        if (auto exception = task.top.GetHandle().promise().exception) {
            std::string where =
                task.owner->IsDestroyed() ? std::string("a destroyed object") : task.owner->GetScreenObject().Name();
            try {
                std::rethrow_exception(exception);
            } catch (const std::exception& error) {
                Log::Exception("routine '" + task.name + "' on '" + where + "' failed: " + error.what());
            } catch (...) {
                Log::Exception("routine '" + task.name + "' on '" + where + "' failed with an unknown exception");
            }
        }
        task.top.Reset();
    }
}

void RoutineScheduler::Start(Component& owner, Routine routine, std::string name) {
    // A routine that is empty or already finished is ignored, since there is nothing to resume.
    if (!routine.Valid() || routine.Done()) return;
    if (owner.IsDestroyed()) return;
    auto task = std::make_unique<RoutineTask>();
    task->scheduler = this;
    task->owner = &owner;
    task->name = std::move(name);
    task->top = std::move(routine);
    // The task pointer must be in the promise before the first resume, because the awaitables
    // reach the task through it.
    task->top.GetHandle().promise().task = task.get();
    task->current = task->top.GetHandle();
    // The reference stays good when mTasks grows, because the vector holds pointers and the task
    // itself does not move.
    RoutineTask& started = *task;
    mTasks.push_back(std::move(task));
    ++owner.mRoutineCount;
    // The depth is a counter rather than a flag because a running routine may start another; just
    // the outermost pass compacts the list.
    ++mPassDepth;
    Resume(started);
    --mPassDepth;
    if (mPassDepth == 0) Compact();
}

void RoutineScheduler::Stop(Component& owner, std::string_view name) {
    // The count kept on the owner spares a walk through the tasks of other components when it has
    // no routines.
    if (owner.mRoutineCount == 0) return;
    for (auto& task : mTasks)
        if (task->owner == &owner && !task->stopped && task->name == name) Finish(*task);
    if (mPassDepth == 0) Compact();
}

void RoutineScheduler::StopAll(Component& owner) {
    if (owner.mRoutineCount == 0) return;
    for (auto& task : mTasks)
        if (task->owner == &owner && !task->stopped) Finish(*task);
    if (mPassDepth == 0) Compact();
}

void RoutineScheduler::Finish(RoutineTask& task) {
    MarkStopped(task);
    task.predicate = nullptr;
    // A routine that stops itself (or destroys its own component) is still on the stack: its frames
    // go when it next suspends, in Resume.
    if (!task.running) task.top.Reset();
}

// The early return makes this safe to repeat: the owner's count goes down once per task, and
// mHasStopped tells Compact that there is something to erase.
void RoutineScheduler::MarkStopped(RoutineTask& task) {
    if (task.stopped) return;
    task.stopped = true;
    --task.owner->mRoutineCount;
    mHasStopped = true;
}

void RoutineScheduler::ResumeFrameWaits() {
    ++mPassDepth;
    const uint64_t frame = mClock.FrameCount();
    // Routines started during this pass wait for a later frame, so only the tasks present now are seen.
    const size_t count = mTasks.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask& task = *mTasks[i];
        // A stamp equal to the current frame means that the wait began in this frame, so even a
        // zero-second wait lasts until a later one.
        if (task.stopped || task.waitFrame >= frame) continue;
        bool due = false;
        switch (task.wait) {
        case WaitKind::NextFrame: due = true; break;
        case WaitKind::GameTime: due = mClock.Time() >= task.waitUntil; break;
        case WaitKind::RealTime: due = mClock.UnscaledTime() >= task.waitUntil; break;
        case WaitKind::Predicate: due = !task.predicate || task.predicate(); break;
        case WaitKind::EndOfFrame:
        case WaitKind::None: break;
        }
        // The predicate may itself have stopped this task, so the flag is read again before
        // resuming.
        if (due && !task.stopped) Resume(task);
    }
    --mPassDepth;
    if (mPassDepth == 0) Compact();
}

void RoutineScheduler::ResumeEndOfFrame() {
    ++mPassDepth;
    // While this is set, Resume stamps a new end-of-frame wait with the next frame, so a routine
    // that loops on EndOfFrame runs once per pass.
    mInEndOfFrame = true;
    const uint64_t frame = mClock.FrameCount();
    const size_t count = mTasks.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineTask& task = *mTasks[i];
        if (task.stopped || task.wait != WaitKind::EndOfFrame) continue;
        if (task.waitFrame <= frame) Resume(task);
    }
    mInEndOfFrame = false;
    --mPassDepth;
    if (mPassDepth == 0) Compact();
}

// Called only at pass depth zero, when no loop holds an index into mTasks and no routine is being
// resumed by this scheduler.
void RoutineScheduler::Compact() {
    if (!mHasStopped) return;
    mHasStopped = false;
    std::erase_if(mTasks, [](const std::unique_ptr<RoutineTask>& task) { return task->stopped; });
}

size_t RoutineScheduler::RunningCount() const {
    return static_cast<size_t>(
        std::count_if(mTasks.begin(), mTasks.end(), [](const auto& task) { return !task->stopped; }));
}

} // namespace skiff::engine
