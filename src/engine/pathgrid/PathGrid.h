#pragma once
// PathGrid: the grid A* package. A rectangle of cells, each with a traversal cost of at least 1 or blocked,
// and a shortest-path search between two cells with a movement pattern of single steps, guided by the
// Manhattan distance. Built for many searches on one grid: the cells live in flat arrays with a blocked
// border (no bounds checks in the inner loop), a search marks its cells with a generation stamp instead of
// clearing them, and the open list (a bucket queue while every cost is a small integer, a binary heap
// otherwise) keeps its memory between searches, so a search allocates nothing but its result.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skiff::engine::pathgrid {

struct GridPosition {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const GridPosition&) const = default;
};

// One step of a movement pattern: dx and dy in -1..1 (not both 0) and a cost above 0. Entering a cell
// with this step costs the cell's cost times the step's cost.
struct Move {
    int32_t dx = 0;
    int32_t dy = 0;
    float cost = 1;
};
using MovePattern = std::vector<Move>;

// Left, down, right, up, each of cost 1.
MovePattern FourWayPattern();

class PathGrid {
public:
    // The largest grid, in cells (4096 x 4096): the search keeps about 13 bytes per cell.
    static constexpr int64_t MAX_CELLS = int64_t(1) << 24;
    // The longest side: the search keeps a cell's column and row in 16 bits each.
    static constexpr int64_t MAX_SIDE = 65535;
    static constexpr float DEFAULT_COST = 1;

    // Why a grid of this size cannot be made (negative, more cells than MAX_CELLS or a side longer than
    // MAX_SIDE), or none.
    static std::optional<std::string> SizeProblem(int64_t width, int64_t height);

    // Every cell with the default cost. Throws std::length_error for a size SizeProblem refuses.
    PathGrid(int32_t width, int32_t height);

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    bool Contains(GridPosition cell) const { return cell.X >= 0 && cell.Y >= 0 && cell.X < mWidth && cell.Y < mHeight; }

    // Cells outside the grid are ignored by the three changes below.
    void Block(GridPosition cell);
    // Back to the default cost.
    void Unblock(GridPosition cell);
    // Throws std::invalid_argument for a cost below 1 or not finite (checked before the cell).
    void SetCost(GridPosition cell, float cost);

    // False outside the grid.
    bool IsBlocked(GridPosition cell) const;
    // The cell's cost; none when blocked or outside.
    std::optional<float> Cost(GridPosition cell) const;

    // The cells of a cheapest path from start to end, both included: one cell when they are equal, empty
    // when the end is blocked or cannot be reached (the start may be blocked). Throws std::out_of_range
    // when start or end lies outside the grid, std::invalid_argument for a pattern step that is not a
    // single step or has a cost that is not above 0.
    std::vector<GridPosition> FindPath(GridPosition start, GridPosition end, const MovePattern& pattern);

    // Cells the last search expanded (taken from the open list and closed).
    size_t LastExpandedCount() const { return mExpanded; }

private:
    struct Step {
        int32_t offset; // index difference in the padded arrays
        float cost;
        int32_t dx, dy;
    };
    struct HeapEntry {
        double f;
        double g;
        uint32_t cell;
    };

    uint32_t Index(GridPosition cell) const { return static_cast<uint32_t>((cell.Y + 1) * mStride + cell.X + 1); }
    // The row of a padded index by a multiplication (the search needs it for every expanded cell).
    uint32_t RowOf(uint32_t index) const {
        auto row = static_cast<uint32_t>(static_cast<double>(index) * mInverseStride);
        if (row * static_cast<uint32_t>(mStride) > index)
            --row;
        else if ((row + 1) * static_cast<uint32_t>(mStride) <= index)
            ++row;
        return row;
    }
    GridPosition PositionOf(uint32_t index) const {
        uint32_t row = RowOf(index);
        return {static_cast<int32_t>(index - row * static_cast<uint32_t>(mStride)) - 1, static_cast<int32_t>(row) - 1};
    }
    bool IsSmallInteger(float cost) const;
    void Count(float cost, int delta);
    void PrepareSearch();
    void NextGeneration();
    bool SearchIntegers(uint32_t start, uint32_t end, int32_t endX, int32_t endY, uint32_t scale);
    bool SearchReals(uint32_t start, uint32_t end, int32_t endX, int32_t endY, double estimateScale);
    std::vector<GridPosition> TracePath(uint32_t start, uint32_t end) const;

    int32_t mWidth;
    int32_t mHeight;
    int32_t mStride; // mWidth + 2: a blocked column on each side, a blocked row above and below
    double mInverseStride;
    // Per padded cell: its cost, or 0 when blocked (every real cost is at least 1).
    std::vector<float> mCost;
    // The same costs as bytes for integer searches (a quarter of the memory to walk): 0 when blocked or
    // when the cost is not a whole number up to MAX_BUCKET_COST, which keeps integer searches off.
    std::vector<uint8_t> mSmallCost;
    // Unblocked cells whose cost is not a whole number up to MAX_BUCKET_COST: while there are none, the
    // search runs on integers with a bucket queue.
    int64_t mOddCostCells = 0;
    float mLargestIntegerCost = 1;

    // ---- Search state, kept between searches ----
    std::vector<Step> mSteps;
    // Per padded cell, side by side so that a look at a neighbour touches one cache line: the stamp
    // (2 * generation while open in this search, 2 * generation + 1 once closed; anything else means the
    // search has not reached it) and, in integer searches, the cost so far.
    struct Node {
        uint32_t stamp;
        uint32_t costSoFar;
    };
    std::vector<Node> mNodes;
    std::vector<double> mRealCostSoFar; // real-valued searches, made on first need
    std::vector<uint8_t> mArrivedBy;    // index of the step that reached the cell
    uint32_t mGeneration = 0;
    std::vector<std::vector<uint64_t>> mBuckets; // a ring of buckets by f, each a stack of cells
    std::vector<HeapEntry> mHeap;
    size_t mExpanded = 0;
};

} // namespace skiff::engine::pathgrid
