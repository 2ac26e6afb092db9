// Simulating 10,000 live particles for one frame (age, expiry check, gravity, motion), per particle; against
// a plain loop over arrays of the same fields doing the same arithmetic.
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/World.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/ui/Canvas.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace skiff::engine;

namespace {

constexpr int PARTICLES = 10000;
constexpr float STEP = 1.0f / 60.0f;

void BM_Particles(benchmark::State& state) {
    GameApp app;
    ScreenObject& root = app.GetWorld().CreateObject("UIRoot", nullptr, TransformKind::Rect);
    root.AddComponent<Canvas>();
    ScreenObject& object = app.GetWorld().CreateObject("Cloud", &root, TransformKind::Rect);
    auto& system = object.AddComponent<ParticleSystem>();
    // No steady emission, so the population comes from the burst alone and its size is known
    // exactly.
    system.rateOverTime = 0;
    system.startLifetime = 1e8f; // every particle stays alive for the whole run
    system.maxParticles = PARTICLES;
    system.gravity = {0, -50};
    // One burst at time 0 asks for all 10,000 particles. maxParticles is set to the same number,
    // so the cap leaves room for the whole burst.
    system.bursts = {{0, PARTICLES}};
    system.duration = 1e8f;
    system.Restart();
    // The first step fires the burst ahead of the timing, so the measured calls simulate a full
    // system and emit nothing new.
    system.Simulate(STEP);
    if (system.ParticleCount() != PARTICLES) {
        state.SkipWithError("the burst did not fill the system");
        return;
    }

    std::vector<float> x(PARTICLES, 0), y(PARTICLES, 0), vx(PARTICLES, 1), vy(PARTICLES, 100), age(PARTICLES, 0),
        lifetime(PARTICLES, 1e8f);
    // Velocity change per step, worked out once outside the loop: -50 / 60 is about -0.833 per
    // frame.
    const float gx = 0, gy = -50 * STEP;
    skiff::bench::MeasureRatio(
        state, PARTICLES,
        [&] {
            system.Simulate(STEP);
            benchmark::DoNotOptimize(system.PositionsX().data());
        },
        [&] {
            // Velocity is updated before position, and the expiry test stays in although no
            // lifetime of 1e8 is reached, because the system's step pays for that test too.
            size_t count = age.size();
            for (size_t i = 0; i < count; ++i) {
                age[i] += STEP;
                if (age[i] >= lifetime[i]) continue;
                vx[i] += gx;
                vy[i] += gy;
                x[i] += vx[i] * STEP;
                y[i] += vy[i] * STEP;
            }
            benchmark::DoNotOptimize(x.data());
        });
    // An expired particle would have made the system's side cheaper than the baseline, so the
    // ratio only counts if all are still alive.
    if (system.ParticleCount() != PARTICLES) state.SkipWithError("particles were lost");
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
