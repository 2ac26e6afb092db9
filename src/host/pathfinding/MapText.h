#pragma once
// The map text both path searches load: line 0 is "SizeX,SizeY" (further header fields ignored); line k
// lists the cells with X = k - 1 as comma-separated values for Y = 0, 1, ...; exactly "1" is walkable,
// any other value (a trailing carriage return included) is not. Lines end at a single line feed, and a
// final line feed makes one more, empty line.

#include "engine/base/Result.h"
#include "engine/pathgrid/PathGrid.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace skiff::host {

using engine::pathgrid::GridPosition;

struct MapText {
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    // Per cell, at X * sizeY + Y: listed by the text at all, and walkable.
    std::vector<uint8_t> listed;
    std::vector<uint8_t> walkable;
    // Walkable cells in reading order; blocked cells in reading order.
    std::vector<GridPosition> walkableCells;
    std::vector<GridPosition> blockedCells;

    size_t CellIndex(int32_t x, int32_t y) const { return static_cast<size_t>(x) * sizeY + static_cast<size_t>(y); }
};

// Errors: a header that is not two integers, a size the grid package refuses (negative, or too many
// cells to hold), more lines after the header than SizeX, a line with more values than SizeY.
[[nodiscard]] engine::Result<MapText> ParseMapText(std::string_view text);

} // namespace skiff::host
