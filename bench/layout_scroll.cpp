// One frame of a virtualised vertical list of 10,000 items scrolled by one row: the content moves and
// the layout wraps the cell that left the view and asks for its item; against the floor of re-placing the
// same cells with plain transform writes. Also counts heap allocations per frame once the cells exist.
#include "engine/assembly/GameApp.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/UILayout.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

// The counting allocator below pairs malloc with free itself; GCC cannot see that through the inlined
// replacement operators and warns about every new-expression of the file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<long> gAllocations{0};

} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace {

using namespace skiff::engine;
using skiff::host::UILayoutVertical;

constexpr int ITEMS = 10000;
constexpr float ROW = 100;

void BM_LayoutScroll(benchmark::State& state) {
    GameApp app;
    World& world = app.GetWorld();
    ScreenObject& root = world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
    root.AddComponent<Canvas>();
    ScreenObject& view = world.CreateObject("List", &root, TransformKind::Rect);
    view.GetRectTransform()->SetSizeDelta({720, 1280});
    auto& scroll = view.AddComponent<ScrollView>();
    scroll.inertia = false;
    ScreenObject& content = world.CreateObject("Content", &view, TransformKind::Rect);
    scroll.content = Ref<RectTransform>(content.GetRectTransform());
    ScreenObject& cell = world.CreateObject("Render", &root, TransformKind::Rect);
    cell.SetActive(false);
    auto& layout = content.AddComponent<UILayoutVertical>();
    layout.cellHeight = ROW;
    long filled = 0;
    layout.onUpdate = [&filled](ScreenObject*, int index) { filled += index; };
    layout.SetItemRenderer(&cell);
    layout.SetDataCount(ITEMS);
    app.Frame();
    if (!layout.IsStarted() || layout.Cells().empty()) {
        state.SkipWithError("the layout did not start");
        return;
    }
    RectTransform* moved = content.GetRectTransform();
    // The floor's own cells, as many as the layout made, so the two never disturb each other.
    ScreenObject& plain = world.CreateObject("Plain", &root, TransformKind::Rect);
    std::vector<RectTransform*> cells;
    for (size_t i = 0; i < layout.Cells().size(); ++i)
        cells.push_back(world.CreateObject("Cell", &plain, TransformKind::Rect).GetRectTransform());
    const float end = ROW * float(ITEMS) - 1280;
    float direction = 1;
    int baseRow = 0;

    using Clock = std::chrono::steady_clock;
    Clock::duration subjectTime{}, baselineTime{};
    long frames = 0;
    const long allocationsBefore = gAllocations.load();
    for (auto _ : state) {
        const auto start = Clock::now();
        // Down one row a frame, and back up once the end is reached.
        Vector2 at = moved->AnchoredPosition();
        at.y += direction * ROW;
        if (at.y > end || at.y < 0) {
            direction = -direction;
            at.y += 2 * direction * ROW;
        }
        moved->SetAnchoredPosition(at);
        layout.UpdateContent();
        const auto middle = Clock::now();
        // The floor: every cell written once at its row.
        baseRow = (baseRow + 1) % ITEMS;
        for (size_t i = 0; i < cells.size(); ++i)
            cells[i]->SetAnchoredPosition({0, -ROW * float((baseRow + int(i)) % ITEMS)});
        benchmark::DoNotOptimize(cells[0]->AnchoredPosition());
        const auto stop = Clock::now();
        subjectTime += middle - start;
        baselineTime += stop - middle;
        ++frames;
    }
    benchmark::DoNotOptimize(filled);
    const double subjectNs = std::chrono::duration<double, std::nano>(subjectTime).count() / double(frames);
    const double baselineNs = std::chrono::duration<double, std::nano>(baselineTime).count() / double(frames);
    state.counters["subject_ns"] = subjectNs;
    state.counters["baseline_ns"] = baselineNs;
    state.counters["ratio"] = subjectNs / baselineNs;
    state.counters["allocations_per_frame"] = double(gAllocations.load() - allocationsBefore) / double(frames);
}
BENCHMARK(BM_LayoutScroll)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
