// The grid path-search component: map loading, path corner points and the search's log lines.
#include "host/pathfinding/PosAStar.h"

#include "host/pathfinding/MapText.h"
#include "host/services/Util.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace skiff::host {

using engine::Vector3;

namespace {

// The shortest text that reads back as the same float ("2", "0.5"), as the log lines show numbers.
std::string NumberText(float value) {
    char buffer[32];
    // to_chars writes no terminating null, so the string is built from the range up to end. The
    // shortest form of a float fits in 32 characters, which leaves "?" as a mere fallback.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

} // namespace

void PosAStar::InitStar(std::string_view mapdata) {
    auto map = ParseMapText(mapdata);
    if (!map) throw std::runtime_error("PosAStar.InitStar: " + map.ErrorText());
    // Built in a local and stored only once the text has parsed, which is how a bad text leaves
    // the loaded map untouched.
    auto grid = std::make_shared<engine::pathgrid::PathGrid>(map->sizeX, map->sizeY);
    // A cell the text left out gets no Block call, yet its flag in bmaps is 0, so CanMove refuses
    // it.
    for (GridPosition cell : map->blockedCells) grid->Block(cell);
    // SetMapWidthAndHeigth divides by these sizes, so it belongs after the load, and again after
    // loading a map of another size.
    SizeX = map->sizeX;
    SizeY = map->sizeY;
    mAStar = std::move(grid);
    mPattern = engine::pathgrid::FourWayPattern();
    bmaps = std::move(map->walkable);
    canRun = std::move(map->walkableCells);
}

engine::pathgrid::PathGrid& PosAStar::Grid() const {
    if (!mAStar) throw std::logic_error("PosAStar: no map is loaded (InitStar first)");
    return *mAStar;
}

bool PosAStar::CanMove(int32_t x, int32_t y) const {
    // A missing map answers false here, where the methods that go through Grid() throw.
    if (!mAStar || x < 0 || y < 0 || x >= SizeX || y >= SizeY) return false;
    return bmaps[static_cast<size_t>(x) * SizeY + static_cast<size_t>(y)] != 0;
}

GridPosition PosAStar::RandomCanRun() {
    // Called only for its exception, so that a missing map is not reported as a map without
    // walkable cells.
    Grid();
    if (canRun.empty()) throw std::runtime_error("PosAStar.RandomCanRun: the map has no walkable cell");
    std::uniform_int_distribution<size_t> pick(0, canRun.size() - 1);
    return canRun[pick(mRandom)];
}

// These three change the search grid only. bmaps and canRun stay as loaded, so CanMove and
// RandomCanRun do not see a cell blocked or freed here.
void PosAStar::BlockCell(int32_t x, int32_t y) { Grid().Block({x, y}); }
void PosAStar::UnblockCell(int32_t x, int32_t y) { Grid().Unblock({x, y}); }
void PosAStar::SetCellCost(int32_t x, int32_t y, float cost) { Grid().SetCost({x, y}, cost); }

std::vector<GridPosition> PosAStar::FindPathRaw(GridPosition start, GridPosition end) {
    return Grid().FindPath(start, end, mPattern);
}

std::string PosAStar::CellText(GridPosition cell) {
    return "Position: (" + std::to_string(cell.X) + ", " + std::to_string(cell.Y) + ")"; // sic: the fixed message text
}

std::vector<Vector3> PosAStar::FindPath2(GridPosition start, GridPosition end) {
    // The path's lines cost a text per cell, so they are built only when they are written.
    const bool logged = Util::LogEnabled();
    if (logged) Util::Log("START:", CellText(start), "   END:", CellText(end)); // sic: log readers
    std::vector<GridPosition> path = Grid().FindPath(start, end, mPattern);
    // Start and end are whole numbers here, so keeping the start's coordinates in CornerPoints
    // changes no point.
    std::vector<Vector3> points =
        CornerPoints(path, Vector3(static_cast<float>(start.X), static_cast<float>(start.Y), 0),
                     Vector3(static_cast<float>(end.X), static_cast<float>(end.Y), 0));
    if (!logged) return points;
    std::string cells = "PATH:"; // sic: the fixed message text
    for (GridPosition cell : path) cells += CellText(cell) + ",";
    Util::Log(cells);
    std::string corners = "PATH2:"; // sic: the fixed message text
    for (const Vector3& point : points) corners += "(" + NumberText(point.x) + ", " + NumberText(point.y) + "), ";
    Util::Log(corners);
    return points;
}

std::vector<Vector3> PosAStar::CornerPoints(const std::vector<GridPosition>& path, Vector3 start, Vector3 end) {
    std::vector<Vector3> points;
    if (path.empty()) return points;
    // floor finds the cell a fractional start lies in: a start.x of 2.5 gives column 2, and path
    // cells in that column then keep x = 2.5.
    const auto sx = static_cast<int32_t>(std::floor(start.x));
    const auto sy = static_cast<int32_t>(std::floor(start.y));
    points.reserve(path.size() + 1);
    for (GridPosition cell : path) {
        if (cell.X == sx)
            points.emplace_back(start.x, static_cast<float>(cell.Y), 0);
        else if (cell.Y == sy)
            points.emplace_back(static_cast<float>(cell.X), start.y, 0);
        else
            points.emplace_back(static_cast<float>(cell.X), static_cast<float>(cell.Y), 0);
    }
    if (points.size() > 2) {
        Vector3 direction = points[points.size() - 1] - points[points.size() - 2];
        // Goes from the end to the start, so an erase shifts only points already handled. For (0,
        // 0), (1, 0), (2, 0), (2, 1) the direction starts as (0, 1); the step (1, 0) at i = 1
        // turns, giving -1, and becomes the direction; the same step at i = 0 gives 0 and erases
        // (1, 0). The first and last points are never erased.
        for (size_t i = points.size() - 2; i-- > 0;) {
            Vector3 d = points[i + 1] - points[i];
            if (direction.x * d.y - direction.y * d.x != 0)
                direction = d;
            else
                points.erase(points.begin() + static_cast<std::ptrdiff_t>(i + 1));
        }
    }
    // back() is valid because an empty path has returned above and the loop leaves the first and
    // last points.
    if (!(points.back() == end)) points.push_back(end);
    return points;
}

std::vector<Vector3> PosAStar::FindPathOther(engine::Vector2 start, Vector3 end) {
    auto truncated = [](float value) {
        // Converting a float outside the int32_t range is undefined, so it is refused first.
        // Written as a negation, the test also catches NaN.
        if (!(std::abs(value) < 2147483648.0f))
            throw std::out_of_range("PosAStar.FindPathOther: coordinate out of range");
        // Cuts towards zero, unlike the floor in CornerPoints: 2.9 becomes 2 and -0.5 becomes 0.
        return static_cast<int32_t>(value);
    };
    std::vector<GridPosition> path =
        Grid().FindPath({truncated(start.x), truncated(start.y)}, {truncated(end.x), truncated(end.y)}, mPattern);
    std::vector<Vector3> points;
    points.reserve(path.size());
    // One point per path cell; straight runs are not reduced to their corners as in FindPath2.
    for (GridPosition cell : path) points.emplace_back(static_cast<float>(cell.X), static_cast<float>(cell.Y), 0);
    return points;
}

} // namespace skiff::host
