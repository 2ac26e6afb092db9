// Cost per component of one frame with 10,000 active components whose update does nothing, beside a
// plain loop of 10,000 virtual calls (the floor).
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/World.h"

#include <memory>
#include <vector>

namespace {

using namespace skiff::engine;

constexpr int COMPONENTS = 10'000;

class Idle : public Component {
    SKIFF_COMPONENT(Idle)
protected:
    void Update() override { benchmark::ClobberMemory(); }
};

// The floor's objects: a real virtual call per object. Two overrides exist, and the bodies may not be
// inlined into the loop (noipa), so the compiler cannot replace the calls by nothing once it guesses the
// type.
struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainIdle : Plain {
    [[gnu::noipa]] void Update() override { benchmark::ClobberMemory(); }
};
struct PlainCounting : Plain {
    int calls = 0;
    [[gnu::noipa]] void Update() override { ++calls; }
};

void FrameLoop(benchmark::State& state) {
    GameApp app;
    app.GetClock().SetFixedStep(1.0f / 30.0f);
    // Spread over objects as scripts do: a hundred objects of a hundred components.
    for (int o = 0; o < COMPONENTS / 100; ++o) {
        ScreenObject& object = app.GetWorld().CreateObject("object");
        for (int c = 0; c < 100; ++c) object.AddComponent<Idle>();
    }
    app.Frame(); // start them all
    std::vector<std::unique_ptr<Plain>> plain;
    for (int i = 0; i < COMPONENTS; ++i) plain.push_back(std::make_unique<PlainIdle>());
    PlainCounting counting;
    plain.back()->Update();
    static_cast<Plain&>(counting).Update();
    benchmark::DoNotOptimize(counting.calls);
    skiff::bench::MeasureRatio(
        state, COMPONENTS, [&] { app.Frame(); },
        [&] {
            for (auto& p : plain) p->Update();
        });
}
BENCHMARK(FrameLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
