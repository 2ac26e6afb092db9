// Pooled screen objects: taking a list item from a pool and releasing it again, per pair, against
// cloning the same item and destroying it each time (what a pool exists to avoid).
// ratio = pool ns per take-and-release / clone-and-destroy ns per pair.
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "host/services/PoolGameMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

namespace {

using namespace skiff;

constexpr int PAIRS = 1000;

// A typical list item: a background, an icon and two labels.
engine::ScreenObject& MakeItem(engine::World& world) {
    engine::ScreenObject& item = world.CreateObject("Item", nullptr, engine::TransformKind::Rect);
    item.AddComponent<engine::Image>();
    for (const char* name : {"Icon", "Title", "Count"}) {
        engine::ScreenObject& child = world.CreateObject(name, &item, engine::TransformKind::Rect);
        if (std::string_view(name) == "Icon")
            child.AddComponent<engine::Image>();
        else
            child.AddComponent<engine::Text>().SetText(name);
    }
    item.SetActive(false);
    return item;
}

void PoolAgainstCloneAndDestroy(benchmark::State& state) {
    engine::GameApp app;
    engine::World& world = app.GetWorld();
    engine::ScreenObject& main = world.CreateObject("Main");
    host::PoolGameMgr& pools = main.AddComponent<host::PoolGameMgr>();
    engine::ScreenObject& item = MakeItem(world);
    engine::ScreenObject& list = world.CreateObject("List", nullptr, engine::TransformKind::Rect);
    pools.CreatePool("items", 4, 4, item);
    engine::ScreenObject* first = pools.Get("items");
    if (first == nullptr) {
        std::cerr << "pools: the pool hands out nothing\n";
        std::abort();
    }
    pools.Release("items", *first);
    skiff::bench::MeasureRatio(
        state, PAIRS,
        [&] {
            for (int i = 0; i < PAIRS; ++i) {
                engine::ScreenObject* taken = pools.Get("items");
                taken->GetTransform().SetParent(&list.GetTransform(), false);
                pools.Release("items", *taken);
            }
        },
        [&] {
            for (int i = 0; i < PAIRS; ++i) {
                engine::ScreenObject* made = engine::Instantiate(world, item, &list);
                made->SetActive(true);
                world.DestroyImmediate(*made);
            }
        });
}

BENCHMARK(PoolAgainstCloneAndDestroy)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
