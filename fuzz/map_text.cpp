// Fuzz target: the map text of the path searches. A text that reads lists only cells inside its size,
// each once; the grid built from it answers a search between two of its cells, and the greedy tile walk
// over the same text ends.
#include "engine/pathgrid/PathGrid.h"
#include "host/pathfinding/AStarPath.h"
#include "host/pathfinding/MapText.h"

#include <cstdint>
#include <string_view>

using namespace skiff;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto map = host::ParseMapText(text);
    if (!map.Ok()) return 0;
    size_t cells = static_cast<size_t>(map->sizeX) * static_cast<size_t>(map->sizeY);
    if (map->listed.size() != cells || map->walkable.size() != cells) __builtin_trap();
    size_t listed = 0;
    for (uint8_t mark : map->listed) listed += mark;
    if (listed != map->walkableCells.size() + map->blockedCells.size()) __builtin_trap();
    for (auto cell : map->walkableCells)
        if (cell.X < 0 || cell.Y < 0 || cell.X >= map->sizeX || cell.Y >= map->sizeY ||
            !map->walkable[map->CellIndex(cell.X, cell.Y)])
            __builtin_trap();
    // Searches only on grids small enough to keep the fuzzer fast; the size limit has its own tests.
    if (cells == 0 || cells > 65536) return 0;
    engine::pathgrid::PathGrid grid(map->sizeX, map->sizeY);
    for (auto cell : map->blockedCells) grid.Block(cell);
    engine::pathgrid::GridPosition from{0, 0};
    engine::pathgrid::GridPosition to{map->sizeX - 1, map->sizeY - 1};
    auto path = grid.FindPath(from, to, engine::pathgrid::FourWayPattern());
    if (!path.empty() && (path.front() != from || path.back() != to)) __builtin_trap();

    host::AStarPath tiles(text);
    auto route = tiles.FindPath(tiles.GetPoint(from.X, from.Y), tiles.GetPoint(to.X, to.Y));
    if (!route.empty() && (route.back()->x != to.X || route.back()->y != to.Y)) __builtin_trap();
    return 0;
}
