#pragma once
// InvokeScheduler: repeating calls owned by components (first call after a delay, at once for none, then
// one period apart in game time), run at their fixed point of the frame.

#include "engine/object/Object.h"

#include <functional>
#include <memory>
#include <vector>

namespace skiff::engine {

class Clock;
class Component;

class InvokeScheduler {
public:
    explicit InvokeScheduler(const Clock& clock) : mClock(clock) {}

    // With delay <= 0 the first call happens inside this call. A period <= 0 makes a single call.
    void Repeat(Component& owner, std::function<void()> call, float delay, float period);
    void CancelAll(Component& owner);

    // Frame step 5. Each schedule is called at most once per frame; a schedule that fell behind (a long
    // frame) catches up over the following frames, so calls stay one period apart on the game clock.
    void RunDue();

    size_t Count() const;

private:
    struct Schedule {
        Component* owner;
        Ref<Component> ownerRef;
        std::shared_ptr<std::function<void()>> call;
        double next;
        float period;
        bool cancelled = false;
    };
    static void Call(const Schedule& schedule);
    void Compact();

    const Clock& mClock;
    std::vector<Schedule> mSchedules;
    bool mRunning = false;
};

} // namespace skiff::engine
