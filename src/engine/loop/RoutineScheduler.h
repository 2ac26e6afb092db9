#pragma once
// RoutineScheduler: the running step sequences of every component, resumed at their points of the frame
// (next-frame, time and predicate waits after the updates; end-of-frame waits after rendering).

#include "engine/base/BlockPool.h"
#include "engine/loop/Routine.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class Clock;
class Component;
class RoutineScheduler;

enum class WaitKind { None, NextFrame, EndOfFrame, GameTime, RealTime, Predicate };

struct RoutineTask {
    static void* operator new(std::size_t size) { return BlockPool::New(size); }
    static void operator delete(void* block, std::size_t size) noexcept { BlockPool::Delete(block, size); }

    // What the resume loop reads for every task comes first, so it shares one cache line.
    bool stopped = false;
    bool running = false;
    WaitKind wait = WaitKind::None;
    uint64_t waitFrame = 0; // the frame in which the wait began (or, for end of frame, is due)
    std::coroutine_handle<> current;
    double waitUntil = 0; // for time waits

    // The owner stops its routines when it is destroyed (and when its memory goes), so a task never
    // outlives it; the hot loop need not check.
    Component* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
    std::function<bool()> predicate;
    Routine top;
    std::string name;
};

class RoutineScheduler {
public:
    explicit RoutineScheduler(const Clock& clock);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs the routine at once up to its first wait. An invalid (moved-from) routine is ignored.
    void Start(Component& owner, Routine routine, std::string name);
    void Stop(Component& owner, std::string_view name);
    void StopAll(Component& owner);

    // Frame step 4: next-frame, game-time, real-time and predicate waits.
    void ResumeFrameWaits();
    // Frame step 10: end-of-frame waits.
    void ResumeEndOfFrame();

    size_t RunningCount() const;
    const Clock& GetClock() const { return mClock; }
    bool InEndOfFramePass() const { return mInEndOfFrame; }

private:
    void Resume(RoutineTask& task);
    void Finish(RoutineTask& task);
    void MarkStopped(RoutineTask& task);
    void Compact();

    const Clock& mClock;
    std::vector<std::unique_ptr<RoutineTask>> mTasks;
    bool mInEndOfFrame = false;
    bool mHasStopped = false;
    int mPassDepth = 0;
};

} // namespace skiff::engine
