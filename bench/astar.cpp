// Grid A*: 100 random queries on a 1024 x 1024 grid with 30 % of its cells blocked, by the grid package,
// against a plain textbook A* (std::priority_queue, std::unordered_map for costs and parents) written
// here as the baseline. Once with every cost 1, once with cell costs 1-9. ratio = package time per query
// / textbook time per query; ns_per_expanded = package time per cell it expanded.
#include "BenchRatio.h"
#include "engine/pathgrid/PathGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <queue>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

using skiff::engine::pathgrid::FourWayPattern;
using skiff::engine::pathgrid::GridPosition;
using skiff::engine::pathgrid::PathGrid;

constexpr int SIZE = 1024;
constexpr int QUERIES = 100;

struct Map {
    std::vector<int> cost; // 0: blocked
    std::unique_ptr<PathGrid> grid;
    std::vector<std::pair<GridPosition, GridPosition>> queries;
};

// The textbook form: a binary heap of (f, cell) and hash maps for the best cost and the parent of each
// reached cell. Returns the path's cost (-1 when unreachable) after building the path.
long TextbookAStar(const std::vector<int>& cost, GridPosition start, GridPosition end, std::vector<int>& path) {
    auto estimate = [&](int cell) { return std::abs(cell % SIZE - end.X) + std::abs(cell / SIZE - end.Y); };
    using Entry = std::pair<long, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    std::unordered_map<int, long> best;
    std::unordered_map<int, int> parent;
    const int from = start.Y * SIZE + start.X;
    const int to = end.Y * SIZE + end.X;
    best[from] = 0;
    open.push({estimate(from), from});
    while (!open.empty()) {
        auto [f, cell] = open.top();
        open.pop();
        long g = best[cell];
        if (f > g + estimate(cell)) continue; // a stale entry
        if (cell == to) {
            path.clear();
            for (int at = to; at != from; at = parent[at]) path.push_back(at);
            path.push_back(from);
            return g;
        }
        const int x = cell % SIZE, y = cell / SIZE;
        const int neighbours[4][2] = {{x - 1, y}, {x, y - 1}, {x + 1, y}, {x, y + 1}};
        for (const auto& [nx, ny] : neighbours) {
            if (nx < 0 || ny < 0 || nx >= SIZE || ny >= SIZE) continue;
            int next = ny * SIZE + nx;
            if (cost[next] == 0) continue;
            long reached = g + cost[next];
            auto known = best.find(next);
            if (known != best.end() && known->second <= reached) continue;
            best[next] = reached;
            parent[next] = cell;
            open.push({reached + estimate(next), next});
        }
    }
    return -1;
}

long PathCost(const std::vector<int>& cost, const std::vector<GridPosition>& path) {
    long total = 0;
    for (size_t i = 1; i < path.size(); ++i) total += cost[static_cast<size_t>(path[i].Y * SIZE + path[i].X)];
    return path.empty() ? -1 : total;
}

Map MakeMap(int maxCost, unsigned seed) {
    Map map;
    std::mt19937 random(seed);
    map.cost.assign(SIZE * SIZE, 1);
    map.grid = std::make_unique<PathGrid>(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            int& cost = map.cost[static_cast<size_t>(y * SIZE + x)];
            if (random() % 100 < 30) {
                cost = 0;
                map.grid->Block({x, y});
            } else if (maxCost > 1) {
                cost = 1 + static_cast<int>(random() % maxCost);
                map.grid->SetCost({x, y}, static_cast<float>(cost));
            }
        }
    }
    // Reachable pairs only: an unreachable query floods the whole component in both searches alike.
    while (map.queries.size() < QUERIES) {
        GridPosition a{static_cast<int>(random() % SIZE), static_cast<int>(random() % SIZE)};
        GridPosition b{static_cast<int>(random() % SIZE), static_cast<int>(random() % SIZE)};
        if (map.grid->IsBlocked(a) || map.grid->IsBlocked(b)) continue;
        if (map.grid->FindPath(a, b, FourWayPattern()).empty()) continue;
        map.queries.push_back({a, b});
    }
    return map;
}

void AStarAgainstTextbook(benchmark::State& state, int maxCost) {
    Map map = MakeMap(maxCost, 1024u + static_cast<unsigned>(maxCost));
    const auto pattern = FourWayPattern();
    // Both must find paths of the same cost, or the comparison means nothing.
    std::vector<int> textbookPath;
    for (const auto& [a, b] : map.queries) {
        long ours = PathCost(map.cost, map.grid->FindPath(a, b, pattern));
        long theirs = TextbookAStar(map.cost, a, b, textbookPath);
        if (ours != theirs) {
            std::cerr << "astar: path costs differ (" << ours << " against " << theirs << ")\n";
            std::abort();
        }
    }
    size_t expanded = 0;
    double subjectSeconds = 0;
    skiff::bench::MeasureRatio(
        state, QUERIES,
        [&] {
            auto start = std::chrono::steady_clock::now();
            for (const auto& [a, b] : map.queries) {
                auto path = map.grid->FindPath(a, b, pattern);
                benchmark::DoNotOptimize(path.data());
                expanded += map.grid->LastExpandedCount();
            }
            subjectSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        },
        [&] {
            for (const auto& [a, b] : map.queries)
                benchmark::DoNotOptimize(TextbookAStar(map.cost, a, b, textbookPath));
        });
    state.counters["ns_per_expanded"] = expanded > 0 ? subjectSeconds * 1e9 / static_cast<double>(expanded) : 0;
    state.counters["expanded_per_query"] =
        static_cast<double>(expanded) / (static_cast<double>(state.iterations()) * QUERIES);
}

void UnitCosts(benchmark::State& state) { AStarAgainstTextbook(state, 1); }
void CellCostsOneToNine(benchmark::State& state) { AStarAgainstTextbook(state, 9); }

BENCHMARK(UnitCosts)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(CellCostsOneToNine)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
