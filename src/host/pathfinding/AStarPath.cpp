// The greedy tile walk and its tiles.
#include "host/pathfinding/AStarPath.h"

#include "host/pathfinding/MapText.h"

#include <cstdlib>
#include <stdexcept>

namespace skiff::host {

// Loads a tile grid from a map text and walks it greedily from one tile to another. The
// constructor fills maps, which CanMove, GetPoint and the walk index by x * SizeY + y. FindPath
// steers by the closed flag kept in the tiles themselves: Distance reports a closed tile as
// CLOSED_DISTANCE, so the walk does not pick it again. Those flags are shared state, which is why
// a search clears them first and overwrites the marks of the one before.
int32_t AStarPoint::Distance(const AStarPoint* other) const {
    if (other == nullptr) throw std::invalid_argument("AStarPoint.Distance: no tile given");
    if (closed) return CLOSED_DISTANCE;
    // Widened to 64 bits before subtracting, so that far-apart coordinates do not overflow the
    // difference. From (1, 2) to (4, 0) this gives 3 + 2 = 5.
    return static_cast<int32_t>(std::llabs(int64_t(other->x) - x) + std::llabs(int64_t(other->y) - y));
}

std::shared_ptr<AStarPoint> AStarPoint::Finded() {
    closed = true;
    return shared_from_this();
}

AStarPath::AStarPath(std::string_view mapdata) {
    auto map = ParseMapText(mapdata);
    if (!map) throw std::runtime_error("AStarPath.New: " + map.ErrorText());
    SizeX = map->sizeX;
    SizeY = map->sizeY;
    maps.resize(map->listed.size());
    for (int32_t x = 0; x < SizeX; ++x) {
        for (int32_t y = 0; y < SizeY; ++y) {
            size_t index = map->CellIndex(x, y);
            // The slot stays null, which CanMove reads as blocked until GetPoint puts a tile
            // there.
            if (!map->listed[index]) continue;
            auto tile = std::make_shared<AStarPoint>(x, y);
            tile->canRun = map->walkable[index] != 0;
            maps[index] = tile;
        }
    }
    // In reading order, as the text lists them.
    canRun.reserve(map->walkableCells.size());
    for (auto cell : map->walkableCells) canRun.push_back(maps[map->CellIndex(cell.X, cell.Y)]);
    // Moved out last, because the loop above still reads walkable.
    bmaps = std::move(map->walkable);
}

engine::Vector3 AStarPath::GetPosition(const AStarPoint* tile) const {
    if (tile == nullptr) throw std::invalid_argument("AStarPath.GetPosition: no tile given");
    return mLayout.Position(tile->x, tile->y);
}

std::shared_ptr<AStarPoint> AStarPath::RandomCanRun() {
    if (canRun.empty()) throw std::runtime_error("AStarPath.RandomCanRun: the map has no walkable tile");
    // Both bounds are inclusive, hence the - 1; on an empty list it would wrap around, so the
    // check above has to come first.
    std::uniform_int_distribution<size_t> pick(0, canRun.size() - 1);
    return canRun[pick(mRandom)];
}

bool AStarPath::CanMove(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= SizeX || y >= SizeY) return false;
    const auto& tile = maps[static_cast<size_t>(x) * SizeY + static_cast<size_t>(y)];
    return tile != nullptr && tile->canRun;
}

std::shared_ptr<AStarPoint> AStarPath::GetPoint(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= SizeX || y >= SizeY) return nullptr;
    auto& tile = maps[static_cast<size_t>(x) * SizeY + static_cast<size_t>(y)];
    if (tile == nullptr) tile = std::make_shared<AStarPoint>(x, y);
    return tile;
}

TileList AStarPath::FindPath(const std::shared_ptr<AStarPoint>& start, const std::shared_ptr<AStarPoint>& end) {
    if (start == nullptr || end == nullptr) throw std::invalid_argument("AStarPath.FindPath: start and end are tiles");
    for (const auto& tile : maps)
        if (tile != nullptr) tile->closed = false;
    // Keeps the walk from stepping back onto its first tile. When start and end share coordinates
    // the loop is skipped and the route is this one tile.
    start->closed = true;
    TileList route{start};
    AStarPoint* current = start.get();
    // Each round closes a tile or backs out of one, so the walk ends after at most twice the tiles.
    while (current->x != end->x || current->y != end->y) {
        const int32_t neighbours[4][2] = {{current->x - 1, current->y},
                                          {current->x + 1, current->y},
                                          {current->x, current->y - 1},
                                          {current->x, current->y + 1}};
        std::shared_ptr<AStarPoint> best;
        int32_t bestDistance = AStarPoint::CLOSED_DISTANCE;
        for (const auto& [x, y] : neighbours) {
            // GetPoint fills an unlisted cell with a walkable tile, so the walk can cross it and
            // CanMove answers true for it afterwards.
            std::shared_ptr<AStarPoint> tile = GetPoint(x, y);
            if (tile == nullptr || !tile->canRun) continue;
            int32_t distance = tile->Distance(end.get());
            // The strict comparison rejects closed tiles and lets the earlier neighbour win a tie:
            // from (0, 0) to (2, 2), both (1, 0) and (0, 1) are 3 away, and (1, 0) is taken.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = std::move(tile);
            }
        }
        if (best != nullptr) {
            best->closed = true;
            current = best.get();
            route.push_back(std::move(best));
            continue;
        }
        // The tile left behind stays closed, so it is not entered again. Popping the start itself
        // empties the route, which is the answer for an unreachable end.
        route.pop_back();
        if (route.empty()) break;
        current = route.back().get();
    }
    return route;
}

} // namespace skiff::host
