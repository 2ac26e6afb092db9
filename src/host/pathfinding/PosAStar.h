#pragma once
// PosAStar: shortest paths on a grid loaded from a map text, for scripts. The search is the grid package's
// (engine/pathgrid) with the four-way pattern; this component adds the map text, the walkable set as
// loaded, path corner points and cell positions in the scene.

#include "engine/base/Math.h"
#include "engine/object/ScreenObject.h"
#include "engine/pathgrid/PathGrid.h"
#include "host/pathfinding/CellLayout.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

namespace skiff::host {

using engine::pathgrid::GridPosition;

class PosAStar : public engine::Component {
    SKIFF_COMPONENT(PosAStar)
public:
    int32_t SizeX = 0;
    int32_t SizeY = 0;
    std::shared_ptr<engine::pathgrid::PathGrid> mAStar; // none until InitStar
    engine::pathgrid::MovePattern mPattern;
    std::vector<uint8_t> bmaps; // at X * SizeY + Y
    std::vector<GridPosition> canRun;

    float CellW() const { return mLayout.CellW; }
    float CellH() const { return mLayout.CellH; }
    engine::Vector3 Offset() const { return mLayout.offset; }

    // Loads the map; on a bad text throws std::runtime_error and keeps the map it had.
    void InitStar(std::string_view mapdata);
    bool CanMove(int32_t x, int32_t y) const;
    GridPosition RandomCanRun();
    void BlockCell(int32_t x, int32_t y);
    void UnblockCell(int32_t x, int32_t y);
    void SetCellCost(int32_t x, int32_t y, float cost);

    std::vector<GridPosition> FindPathRaw(GridPosition start, GridPosition end);
    std::vector<GridPosition> FindPath(GridPosition start, GridPosition end) { return FindPathRaw(start, end); }
    // The path's corner points, with the log lines of a traced search.
    std::vector<engine::Vector3> FindPath2(GridPosition start, GridPosition end);
    std::vector<engine::Vector3> FindPathOther(engine::Vector2 start, engine::Vector3 end);

    void SetMapWidthAndHeigth(int32_t w, int32_t h) { // sic: the name scripts call
        mLayout.SetMapWidthAndHeigth(SizeX, SizeY, w, h);
    }
    engine::Vector3 GetPosition(GridPosition cell) const { return mLayout.Position(cell.X, cell.Y); }

    // "Position: (X, Y)"
    static std::string CellText(GridPosition cell);
    // The raster step: a path's cells as points (start's coordinates kept on its own row and column),
    // collinear middle points removed, the end point appended when the last point is not it.
    static std::vector<engine::Vector3> CornerPoints(const std::vector<GridPosition>& path, engine::Vector3 start,
                                                     engine::Vector3 end);

private:
    engine::pathgrid::PathGrid& Grid() const;

    CellLayout mLayout;
    std::mt19937 mRandom{std::random_device{}()};
};

} // namespace skiff::host
