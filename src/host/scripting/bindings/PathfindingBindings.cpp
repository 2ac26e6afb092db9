// Script names of the path searches: the grid package's GridPosition and PathGrid, PosAStar, AStarPath
// and AStarPoint.
#include "host/pathfinding/AStarPath.h"
#include "host/pathfinding/PosAStar.h"
#include "host/scripting/bindings/BindingGroups.h"

namespace skiff::host::bindings {

using engine::pathgrid::GridPosition;
using engine::pathgrid::PathGrid;

namespace {

void BindGridPackage(engine::lua::Binder& binder) {
    // Cells are returned by value, unlike the path and buffer objects, which are made as shared
    // ones. The text form is borrowed from PosAStar::CellText, so a change to that function also
    // changes how cells print in scripts.
    binder.Class<GridPosition>("GridPosition")
        .Constructor([](int32_t x, int32_t y) {
            return GridPosition{x, y};
        })
        .Constructor([] { return GridPosition{}; })
        .Property("X", &GridPosition::X)
        .Property("Y", &GridPosition::Y)
        .ToString([](const GridPosition& cell) { return PosAStar::CellText(cell); });

    // No constructor is registered, so scripts cannot make a grid themselves, and what is bound
    // merely reads: two sizes and two queries on a const grid.
    binder.Class<PathGrid>("PathGrid")
        .ReadOnly("Width", &PathGrid::Width)
        .ReadOnly("Height", &PathGrid::Height)
        .Method("IsBlocked",
                [](const PathGrid& grid, int32_t x, int32_t y) {
                    // Scripts pass two numbers and the braces build the cell from them, x first,
                    // so no GridPosition has to be made for a query.
                    return grid.IsBlocked({x, y});
                })
        .Method("GetCost", [](const PathGrid& grid, int32_t x, int32_t y) {
            // Same conversion as for IsBlocked, with the same order of x and y.
            return grid.Cost({x, y});
        });
}

void BindPosAStar(engine::lua::Binder& binder) {
    // A component, so it has no constructor here. InitStar takes the map as text. mAStar is read
    // through a lambda and has no setter, so a script cannot replace it.
    binder.Class<PosAStar>("PosAStar")
        .Base<engine::Component>()
        .Method("InitStar", [](PosAStar& self, std::string_view mapdata) { self.InitStar(mapdata); })
        .Method("CanMove", &PosAStar::CanMove)
        .Method("RandomCanRun", &PosAStar::RandomCanRun)
        .Method("BlockCell", &PosAStar::BlockCell)
        .Method("UnblockCell", &PosAStar::UnblockCell)
        .Method("SetCellCost", &PosAStar::SetCellCost)
        .Method("FindPath", &PosAStar::FindPath)
        .Method("FindPathRaw", &PosAStar::FindPathRaw)
        .Method("FindPath2", &PosAStar::FindPath2)
        .Method("FindPathOther", &PosAStar::FindPathOther)
        .Method("SetMapWidthAndHeigth", &PosAStar::SetMapWidthAndHeigth)
        .Method("GetPosition", &PosAStar::GetPosition)
        .ReadOnly("mAStar", [](const PosAStar& self) { return self.mAStar; });
}

void BindTileSearch(engine::lua::Binder& binder) {
    // IsEqual and Distance take the other tile as a pointer, so a null one is left to AStarPoint's
    // own methods to handle. ToString is registered twice on purpose: once as a method scripts
    // call by name, once as the text form of the object, both giving the same string.
    binder.Class<AStarPoint>("AStarPoint")
        .Constructor<>()
        .Constructor<int32_t, int32_t>()
        .Method("IsEqual", [](const AStarPoint& self, const AStarPoint* other) { return self.IsEqual(other); })
        .Method("Distance", [](const AStarPoint& self, const AStarPoint* other) { return self.Distance(other); })
        .Method("Finded", &AStarPoint::Finded)
        .Method("ToString", &AStarPoint::ToString)
        .Property("x", &AStarPoint::x)
        .Property("y", &AStarPoint::y)
        .Property("canRun", &AStarPoint::canRun)
        .Property("closed", &AStarPoint::closed)
        .ToString([](const AStarPoint& tile) { return tile.ToString(); });

    // The path is made as a shared object directly from the map text. GetPosition takes the tile
    // by const pointer, since it only reads it, whereas FindPath needs owners and so takes mutable
    // ones.
    binder.Class<AStarPath>("AStarPath")
        .Constructor([](std::string_view mapdata) { return std::make_shared<AStarPath>(mapdata); })
        .Method("SetMapWidthAndHeigth", &AStarPath::SetMapWidthAndHeigth)
        .Method("GetPosition", [](const AStarPath& self, const AStarPoint* tile) { return self.GetPosition(tile); })
        .Method("RandomCanRun", &AStarPath::RandomCanRun)
        .Method("CanMove", &AStarPath::CanMove)
        .Method("FindPath",
                [](AStarPath& self, AStarPoint* start, AStarPoint* end) {
                    // Script tiles are always shared (made by New or handed out by the path), so the route
                    // can hold the very tiles the script passed.
                    auto shared = [](AStarPoint* tile) { return tile ? tile->shared_from_this() : nullptr; };
                    // A nil start or end becomes an empty pointer and is left to the search to
                    // handle. A tile not owned by a shared_ptr would make shared_from_this throw
                    // before the search starts.
                    return self.FindPath(shared(start), shared(end));
                })
        .Method("GetPoint", &AStarPath::GetPoint);
}

} // namespace

// PosAStar needs Component registered beforehand; the other classes here have no base, so the
// three calls do not rely on each other for one.
void BindPathfinding(engine::lua::Binder& binder) {
    BindGridPackage(binder);
    BindPosAStar(binder);
    BindTileSearch(binder);
}

} // namespace skiff::host::bindings
