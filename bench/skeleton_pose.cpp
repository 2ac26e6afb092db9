// Posing and building the mesh of 100 skeletons of 50 bones each (animation state update, timelines
// applied, world transforms, one quad per bone's slot), per bone; against the same bone-matrix products
// (local matrix from rotation and scale, times the parent's) in a plain loop over arrays.
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/World.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/skeleton/SkeletonJson.h"
#include "engine/ui/Canvas.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

using namespace skiff::engine;

namespace {

constexpr int SKELETONS = 100;
constexpr int BONES = 50;

// A balanced tree of bones (bone i hangs from bone (i - 1) / 2), a slot with a region on every bone, and
// a looping animation that turns every bone and moves every other one.
std::string SkeletonText() {
    std::string bones, slots, attachments, timelines;
    for (int i = 0; i < BONES; ++i) {
        std::string name = "b" + std::to_string(i);
        bones += std::string(i ? "," : "") + R"({"name": ")" + name + "\"" +
                 (i ? R"(, "parent": "b)" + std::to_string((i - 1) / 2) + "\"" : "") + R"(, "x": 12, "rotation": 5})";
        slots += std::string(i ? "," : "") + R"({"name": "s)" + std::to_string(i) + R"(", "bone": ")" + name +
                 R"(", "attachment": "a"})";
        attachments += std::string(i ? "," : "") + R"("s)" + std::to_string(i) +
                       R"(": {"a": {"region": [0, 0, 16, 16], "width": 10, "height": 6}})";
        timelines += std::string(i ? "," : "") + "\"" + name +
                     R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30}, {"time": 1, "angle": 0}])" +
                     (i % 2 ? R"(, "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 4, "y": 2}])" : "") +
                     "}";
    }
    return R"({"bones": [)" + bones + R"(], "slots": [)" + slots +
           R"(], "skins": [{"name": "default", "attachments": {)" + attachments +
           R"(}}], "animations": {"walk": {"bones": {)" + timelines + "}}}}";
}

void BM_SkeletonPose(benchmark::State& state) {
    std::string text = SkeletonText();
    auto data =
        skeleton::ReadSkeletonJson(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "walker");
    if (!data) {
        state.SkipWithError(data.ErrorText().c_str());
        return;
    }
    GameApp app;
    World& world = app.GetWorld();
    ScreenObject& root = world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
    root.AddComponent<Canvas>();
    auto asset = std::make_shared<skeleton::SkeletonDataAsset>(data.Value(), "walker");
    auto texture = std::make_shared<Texture>(16, 16);
    std::vector<skeleton::SkeletonGraphic*> graphics;
    for (int i = 0; i < SKELETONS; ++i) {
        ScreenObject& object = world.CreateObject("Walker", &root, TransformKind::Rect);
        auto& graphic = object.AddComponent<skeleton::SkeletonGraphic>();
        graphic.skeletonDataAsset = asset;
        graphic.texture = texture;
        graphic.Initialize(false);
        graphic.GetAnimationState()->SetAnimation(0, "walk", true)->trackTime = 0.01f * static_cast<float>(i);
        graphics.push_back(&graphic);
    }

    // The baseline: the same products over plain arrays, with the angle moving each call as the
    // animation's does.
    std::vector<int> parents(BONES);
    for (int i = 0; i < BONES; ++i) parents[static_cast<size_t>(i)] = i ? (i - 1) / 2 : -1;
    std::vector<float> a(BONES), b(BONES), c(BONES), d(BONES), x(BONES), y(BONES);
    float angle = 0;
    skiff::bench::MeasureRatio(
        state, SKELETONS * BONES,
        [&] {
            for (skeleton::SkeletonGraphic* graphic : graphics) {
                graphic->Advance(1.0f / 60.0f);
                graphic->Rebuild();
            }
            benchmark::DoNotOptimize(graphics.back()->GetMesh().vertices.data());
        },
        [&] {
            angle += 0.01f;
            for (int s = 0; s < SKELETONS; ++s) {
                for (int i = 0; i < BONES; ++i) {
                    float radians = (5 + angle + static_cast<float>(s)) * 0.0174533f;
                    float cosine = std::cos(radians), sine = std::sin(radians);
                    float la = cosine, lb = -sine, lc = sine, ld = cosine;
                    int p = parents[static_cast<size_t>(i)];
                    size_t n = static_cast<size_t>(i);
                    if (p < 0) {
                        a[n] = la, b[n] = lb, c[n] = lc, d[n] = ld, x[n] = 12, y[n] = 0;
                        continue;
                    }
                    size_t q = static_cast<size_t>(p);
                    a[n] = a[q] * la + b[q] * lc;
                    b[n] = a[q] * lb + b[q] * ld;
                    c[n] = c[q] * la + d[q] * lc;
                    d[n] = c[q] * lb + d[q] * ld;
                    x[n] = a[q] * 12 + x[q];
                    y[n] = c[q] * 12 + y[q];
                }
                benchmark::DoNotOptimize(x.data());
            }
        });
    if (graphics.front()->GetMesh().vertices.size() != 4u * BONES) state.SkipWithError("one quad per bone expected");
}
BENCHMARK(BM_SkeletonPose)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
