// Cost of resuming 10,000 routines that wait for the next frame, per resume, beside calling 10,000
// std::function callbacks (the floor).
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/World.h"

#include <functional>
#include <vector>

namespace {

using namespace skiff::engine;

constexpr int ROUTINES = 10'000;

// Adds no behaviour of its own. It is there because routines are started through a component.
class Owner : public Component {
    SKIFF_COMPONENT(Owner)
};

// Never finishes: each resume adds one tick and suspends again, so the number of waiting routines
// stays at 10,000. The counter must outlive the last resume.
Routine Ticker(int* ticks) {
    for (;;) {
        ++*ticks;
        co_await NextFrame{};
    }
}

void ResumeRoutines(benchmark::State& state) {
    GameApp app;
    app.GetClock().SetFixedStep(1.0f / 30.0f);
    Owner& owner = app.GetWorld().CreateObject("owner").AddComponent<Owner>();
    int ticks = 0;
    for (int i = 0; i < ROUTINES; ++i) owner.StartRoutine(Ticker(&ticks));
    std::vector<std::function<void()>> callbacks;
    int calls = 0;
    for (int i = 0; i < ROUTINES; ++i)
        callbacks.emplace_back([&calls] {
            ++calls;
            // Makes each increment reach memory, so the compiler can't merge the calls into one
            // addition.
            benchmark::ClobberMemory();
        });
    RoutineScheduler& routines = app.Routines();
    Clock& clock = app.GetClock();
    skiff::bench::MeasureRatio(
        state, ROUTINES,
        [&] {
            // Drives the clock and the scheduler directly instead of app.Frame(), which keeps the
            // other work of a frame out of the time.
            clock.Tick();
            routines.ResumeFrameWaits();
        },
        [&] {
            for (auto& callback : callbacks) callback();
        });
    benchmark::DoNotOptimize(ticks);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(ResumeRoutines)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
