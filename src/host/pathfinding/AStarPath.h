#pragma once
// AStarPath and its tiles, AStarPoint: a greedy route between two tiles of a map text, for scripts. Each
// step goes to the free neighbour closest to the target (Manhattan distance); a tile with no free
// neighbour is backed out of. Routes need not be shortest; they never hold a tile of a dead end.

#include "engine/base/Math.h"
#include "host/pathfinding/CellLayout.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class AStarPoint : public std::enable_shared_from_this<AStarPoint> {
public:
    static constexpr int32_t CLOSED_DISTANCE = 2147483647;

    AStarPoint() = default;
    AStarPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    int32_t x = 0;
    int32_t y = 0;
    bool canRun = true;
    bool closed = false;

    bool IsEqual(const AStarPoint* other) const { return other != nullptr && other->x == x && other->y == y; }
    // CLOSED_DISTANCE when this tile is closed; throws std::invalid_argument for no tile.
    int32_t Distance(const AStarPoint* other) const;
    // Marks the tile closed and returns it.
    std::shared_ptr<AStarPoint> Finded();
    // "x, y"
    std::string ToString() const { return std::to_string(x) + ", " + std::to_string(y); }
};

using TileList = std::vector<std::shared_ptr<AStarPoint>>;

class AStarPath {
public:
    // Throws std::runtime_error for a map text that does not read.
    explicit AStarPath(std::string_view mapdata);

    int32_t SizeX = 0;
    int32_t SizeY = 0;
    TileList maps; // at x * SizeY + y; null where the text listed no tile
    std::vector<uint8_t> bmaps;
    TileList canRun;

    float CellW() const { return mLayout.CellW; }
    float CellH() const { return mLayout.CellH; }
    engine::Vector3 Offset() const { return mLayout.offset; }

    void SetMapWidthAndHeigth(int32_t w, int32_t h) { // sic: the name scripts call
        mLayout.SetMapWidthAndHeigth(SizeX, SizeY, w, h);
    }
    // Throws std::invalid_argument for no tile.
    engine::Vector3 GetPosition(const AStarPoint* tile) const;
    std::shared_ptr<AStarPoint> RandomCanRun();
    bool CanMove(int32_t x, int32_t y) const;
    // None outside the grid; a tile the text did not list is made walkable and kept.
    std::shared_ptr<AStarPoint> GetPoint(int32_t x, int32_t y);
    // The tiles from start to end, or an empty list when the end cannot be reached. Throws
    // std::invalid_argument when start or end is missing.
    TileList FindPath(const std::shared_ptr<AStarPoint>& start, const std::shared_ptr<AStarPoint>& end);

private:
    CellLayout mLayout;
    std::mt19937 mRandom{std::random_device{}()};
};

} // namespace skiff::host
