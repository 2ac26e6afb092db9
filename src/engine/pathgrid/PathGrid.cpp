// The grid A* search: flat padded arrays, generation stamps, a bucket queue for integer costs and a binary
// heap for the rest.
#include "engine/pathgrid/PathGrid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace skiff::engine::pathgrid {

namespace {

// Costs up to this, in whole numbers, keep the search on integers (the bucket ring grows with it).
constexpr float MAX_BUCKET_COST = 255;

std::string CellText(GridPosition cell) { return "(" + std::to_string(cell.X) + ", " + std::to_string(cell.Y) + ")"; }

// Orders the heap so that the smallest f comes first, and among equal f the deepest cell (largest g).
bool HeapAfter(double fa, double ga, double fb, double gb) { return fa > fb || (fa == fb && ga < gb); }

} // namespace

// The place of a step in the pattern is the number the searches record for each cell, and it also
// settles ties: the integer search takes the newest entry of a bucket first, so of neighbours
// pushed with equal f the later step is expanded first.
MovePattern FourWayPattern() { return {{-1, 0, 1}, {0, -1, 1}, {1, 0, 1}, {0, 1, 1}}; }

// The sides are 64-bit and are tested before the product, so the multiplication runs only on
// values that cannot overflow it. A side of 0 is accepted. 4096 x 4096 is exactly MAX_CELLS and
// passes; 4097 x 4096 is refused.
std::optional<std::string> PathGrid::SizeProblem(int64_t width, int64_t height) {
    std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width < 0 || height < 0) return "grid size " + size + " is negative";
    if (width > MAX_SIDE || height > MAX_SIDE || width * height > MAX_CELLS ||
        (width + 2) * (height + 2) > 2 * MAX_CELLS)
        return "grid size " + size + " is too large (at most " + std::to_string(MAX_CELLS) + " cells, " +
               std::to_string(MAX_SIDE) + " along a side)";
    return std::nullopt;
}

PathGrid::PathGrid(int32_t width, int32_t height)
    : mWidth(width), mHeight(height), mStride(width + 2), mInverseStride(1.0 / (width + 2.0)) {
    if (auto problem = SizeProblem(width, height)) throw std::length_error(*problem);
    // All padded cells start at 0, which means blocked, and only the inner rows are then filled,
    // so the border stays blocked for good. A 3 x 2 grid has a stride of 5 and 20 entries, with
    // cell (0, 0) at index 6.
    mCost.assign(static_cast<size_t>(mStride) * static_cast<size_t>(height + 2), 0.0f);
    for (int32_t y = 0; y < height; ++y)
        std::fill_n(mCost.begin() + Index({0, y}), static_cast<size_t>(width), DEFAULT_COST);
    mSmallCost.assign(mCost.size(), 0);
    for (size_t i = 0; i < mCost.size(); ++i) mSmallCost[i] = mCost[i] == DEFAULT_COST ? 1 : 0;
}

// The upper bound is also what lets such a cost fit the bytes of mSmallCost: 255 passes, while 256
// and 1.5 do not. A cost of 0 would pass too, so callers rule it out first.
bool PathGrid::IsSmallInteger(float cost) const { return cost <= MAX_BUCKET_COST && cost == std::floor(cost); }

// Callers count the old cost out before overwriting it and the new one in afterwards. The largest
// integer cost only grows: lowering a cell leaves it where it was, which keeps it a valid upper
// bound and at worst makes the bucket ring wider than needed.
void PathGrid::Count(float cost, int delta) {
    if (cost == 0) return; // blocked cells take no part in a search
    if (!IsSmallInteger(cost))
        mOddCostCells += delta;
    else if (delta > 0)
        mLargestIntegerCost = std::max(mLargestIntegerCost, cost);
}

void PathGrid::Block(GridPosition cell) {
    if (!Contains(cell)) return;
    float& cost = mCost[Index(cell)];
    Count(cost, -1);
    cost = 0;
    // Both cost arrays must change together, since the integer search reads the bytes and the
    // real-valued one the floats.
    mSmallCost[Index(cell)] = 0;
}

void PathGrid::Unblock(GridPosition cell) {
    if (!Contains(cell)) return;
    float& cost = mCost[Index(cell)];
    // Only the old cost has to be counted: the default cost is a small integer, and
    // mLargestIntegerCost starts at that value and never falls below it.
    Count(cost, -1);
    cost = DEFAULT_COST;
    mSmallCost[Index(cell)] = 1;
}

void PathGrid::SetCost(GridPosition cell, float cost) {
    // The negated comparison also refuses NaN. Costs of at least 1 keep 0 free to mean blocked and
    // keep the search's distance estimate a lower bound.
    if (!(cost >= 1) || !std::isfinite(cost))
        throw std::invalid_argument("cell cost " + std::to_string(cost) + " is refused: costs are at least 1");
    if (!Contains(cell)) return;
    float& stored = mCost[Index(cell)];
    // Setting a cost also unblocks a blocked cell, whose 0 is not counted. Going from 1 to 2.5
    // raises mOddCostCells by one; going on to 3 lowers it again and lifts the largest integer
    // cost to at least 3.
    Count(stored, -1);
    stored = cost;
    Count(stored, +1);
    mSmallCost[Index(cell)] = IsSmallInteger(cost) ? static_cast<uint8_t>(cost) : 0;
}

bool PathGrid::IsBlocked(GridPosition cell) const { return Contains(cell) && mCost[Index(cell)] == 0; }

std::optional<float> PathGrid::Cost(GridPosition cell) const {
    if (!Contains(cell) || mCost[Index(cell)] == 0) return std::nullopt;
    return mCost[Index(cell)];
}

void PathGrid::PrepareSearch() {
    if (mNodes.size() != mCost.size()) {
        mNodes.assign(mCost.size(), Node{0, 0});
        mArrivedBy.assign(mCost.size(), 0);
        mGeneration = 0;
    }
    NextGeneration();
    mExpanded = 0;
}

void PathGrid::NextGeneration() {
    // Stamps hold 2 * generation (+1 when closed); start again from a cleared array before they overflow.
    if (mGeneration >= (std::numeric_limits<uint32_t>::max() >> 1) - 1) {
        for (Node& node : mNodes) node.stamp = 0;
        mGeneration = 0;
    }
    // The first generation is 1, whose stamps are 2 and 3, so a cleared stamp of 0 reads as not
    // reached.
    ++mGeneration;
}

// The arguments are checked first, so a bad pattern throws even when start and end are equal. The
// steps are then turned into index offsets, one of the two searches runs, and TracePath reads the
// path back from what that search left in mSteps and mArrivedBy.
std::vector<GridPosition> PathGrid::FindPath(GridPosition start, GridPosition end, const MovePattern& pattern) {
    if (!Contains(start) || !Contains(end))
        throw std::out_of_range("path from " + CellText(start) + " to " + CellText(end) + ": " +
                                (Contains(start) ? "the end" : "the start") + " cell is outside the " +
                                std::to_string(mWidth) + " x " + std::to_string(mHeight) + " grid");
    // Step numbers are stored in one byte per cell.
    if (pattern.size() > std::numeric_limits<uint8_t>::max())
        throw std::invalid_argument("a movement pattern has at most 255 steps");
    mSteps.clear();
    double estimateScale = std::numeric_limits<double>::infinity();
    bool integerSteps = true;
    float largestStep = 0;
    for (const Move& move : pattern) {
        if (std::abs(move.dx) > 1 || std::abs(move.dy) > 1 || (move.dx == 0 && move.dy == 0) || !(move.cost > 0) ||
            !std::isfinite(move.cost))
            throw std::invalid_argument("movement step (" + std::to_string(move.dx) + ", " + std::to_string(move.dy) +
                                        ") of cost " + std::to_string(move.cost) +
                                        " is refused: steps go to a neighbouring cell and cost more than 0");
        // With a stride of 5 the step (0, 1) becomes +5 and (1, 1) becomes +6, so a move is a
        // single addition in the padded arrays.
        mSteps.push_back({move.dy * mStride + move.dx, move.cost, move.dx, move.dy});
        // Each entered cell costs at least 1, so a step's cost per unit of Manhattan distance bounds the
        // estimate from below: the scaled distance never overestimates and stays consistent.
        estimateScale =
            std::min(estimateScale, static_cast<double>(move.cost) / (std::abs(move.dx) + std::abs(move.dy)));
        integerSteps = integerSteps && IsSmallInteger(move.cost);
        largestStep = std::max(largestStep, move.cost);
    }
    // The early returns run no search, so LastExpandedCount keeps its earlier value.
    if (start == end) return {start};
    if (IsBlocked(end) || mSteps.empty()) return {};

    PrepareSearch();
    const uint32_t from = Index(start);
    const uint32_t to = Index(end);
    // Integers when every cost and the estimate are whole and the longest path's cost fits in 32 bits.
    double largestEntry = static_cast<double>(mLargestIntegerCost) * largestStep;
    // Whole step costs alone are not enough: a diagonal of cost 1 gives a scale of 1 / 2 = 0.5 and
    // needs the real-valued search, while a diagonal of cost 2 beside straight steps of 1 gives a
    // scale of 1. The size bound is worked out in doubles so that it cannot overflow itself.
    bool integers = mOddCostCells == 0 && integerSteps && estimateScale == std::floor(estimateScale) &&
                    largestEntry * (static_cast<double>(mCost.size()) + 1) +
                            estimateScale * (static_cast<double>(mWidth) + mHeight) <
                        static_cast<double>(std::numeric_limits<uint32_t>::max());
    bool found = integers ? SearchIntegers(from, to, end.X, end.Y, static_cast<uint32_t>(estimateScale))
                          : SearchReals(from, to, end.X, end.Y, estimateScale);
    if (!found) return {};
    return TracePath(from, to);
}

// Expands cells in order of f. As the estimate is consistent, a cell's cost is final when it is
// first taken out, so closed cells are never opened again.
bool PathGrid::SearchIntegers(uint32_t start, uint32_t end, int32_t endX, int32_t endY, uint32_t scale) {
    uint32_t largestStep = 1;
    for (const Step& step : mSteps) largestStep = std::max(largestStep, static_cast<uint32_t>(step.cost));
    // f of a pushed cell exceeds the f being expanded by at most one entry's cost plus the estimate's
    // largest drop in one step, so a ring of buckets a little wider than that holds every open f.
    uint32_t span = static_cast<uint32_t>(mLargestIntegerCost) * largestStep + 2 * scale + 1;
    // A power of two turns the modulo into a mask. With a largest cost of 4, steps of 1 and a
    // scale of 1 the span is 7 and the ring 8, so f = 5 and f = 13 share bucket 5 but are never
    // open together.
    size_t ringSize = std::bit_ceil(static_cast<size_t>(span));
    if (mBuckets.size() < ringSize) mBuckets.resize(ringSize);
    // A search that reaches its end leaves entries behind, which must not leak into this one.
    // Clearing keeps each bucket's memory.
    for (auto& bucket : mBuckets) bucket.clear();
    const size_t mask = ringSize - 1;

    const uint32_t open = 2 * mGeneration;
    const uint32_t closed = open + 1;
    Node* nodes = mNodes.data();
    uint8_t* arrivedBy = mArrivedBy.data();
    const uint8_t* cellCost = mSmallCost.data();
    auto estimate = [&](int32_t x, int32_t y) {
        return scale * static_cast<uint32_t>(std::abs(x - endX) + std::abs(y - endY));
    };

    struct IntStep {
        int32_t offset, dx, dy;
        uint32_t cost;
    };
    IntStep steps[256];
    const size_t stepCount = mSteps.size();
    for (size_t i = 0; i < stepCount; ++i)
        steps[i] = {mSteps[i].offset, mSteps[i].dx, mSteps[i].dy, static_cast<uint32_t>(mSteps[i].cost)};

    GridPosition startCell = PositionOf(start);
    nodes[start] = Node{open, 0};
    uint64_t current = estimate(startCell.X, startCell.Y);
    // Entries carry the cell's column and row beside its index, so that expanding needs no division.
    auto entry = [](uint32_t cell, int32_t x, int32_t y) {
        return uint64_t(cell) | uint64_t(static_cast<uint32_t>(x)) << 32 | uint64_t(static_cast<uint32_t>(y)) << 48;
    };
    std::vector<uint64_t>* buckets = mBuckets.data();
    buckets[current & mask].push_back(entry(start, startCell.X, startCell.Y));
    size_t queued = 1;
    size_t expanded = 0;
    while (queued > 0) {
        // The scan only moves forward, because a pushed f is never below the one being expanded.
        // It ends because queued counts the stale entries too, so some bucket within the ring
        // holds one.
        std::vector<uint64_t>* bucket = &buckets[current & mask];
        while (bucket->empty()) bucket = &buckets[++current & mask];
        const uint64_t top = bucket->back();
        bucket->pop_back();
        const auto cell = static_cast<uint32_t>(top);
        --queued;
        Node& node = nodes[cell];
        if (node.stamp == closed) continue; // a stale entry: the cell was reached more cheaply
        node.stamp = closed;
        ++expanded;
        // The end is tested when taken out, not when pushed, since a cheaper way to it may still
        // turn up while it is open.
        if (cell == end) {
            mExpanded = expanded;
            return true;
        }
        const uint32_t g = node.costSoFar;
        const auto x = static_cast<int32_t>(static_cast<uint16_t>(top >> 32));
        const auto y = static_cast<int32_t>(top >> 48);
        for (size_t i = 0; i < stepCount; ++i) {
            // An expanded cell is never on the border, so one step from it stays inside the padded
            // arrays.
            const uint32_t next = static_cast<uint32_t>(static_cast<int32_t>(cell) + steps[i].offset);
            const uint32_t c = cellCost[next];
            if (c == 0) continue; // blocked, or the border
            Node& neighbour = nodes[next];
            if (neighbour.stamp == closed) continue;
            const uint32_t ng = g + c * steps[i].cost;
            // On equal cost the earlier arrival stays. A cheaper one pushes a second entry and
            // leaves the old one in its bucket, to be skipped once the cell is closed.
            if (neighbour.stamp == open && ng >= neighbour.costSoFar) continue;
            neighbour = Node{open, ng};
            arrivedBy[next] = static_cast<uint8_t>(i);
            const int32_t nx = x + steps[i].dx;
            const int32_t ny = y + steps[i].dy;
            const uint64_t f = ng + estimate(nx, ny);
            buckets[f & mask].push_back(entry(next, nx, ny));
            ++queued;
        }
    }
    mExpanded = expanded;
    return false;
}

// The same search in doubles, with costs in mRealCostSoFar. That array is not cleared between
// searches: a value is read only after the cell's stamp shows that this search wrote it.
bool PathGrid::SearchReals(uint32_t start, uint32_t end, int32_t endX, int32_t endY, double estimateScale) {
    if (mRealCostSoFar.size() != mCost.size()) mRealCostSoFar.assign(mCost.size(), 0);
    mHeap.clear();
    const uint32_t open = 2 * mGeneration;
    const uint32_t closed = open + 1;
    auto estimate = [&](int32_t x, int32_t y) {
        return estimateScale * static_cast<double>(std::abs(x - endX) + std::abs(y - endY));
    };
    // The standard heap keeps its greatest element in front, so ordering by "comes after" brings
    // the smallest f there.
    auto after = [](const HeapEntry& a, const HeapEntry& b) { return HeapAfter(a.f, a.g, b.f, b.g); };

    GridPosition startCell = PositionOf(start);
    mNodes[start].stamp = open;
    mRealCostSoFar[start] = 0;
    mHeap.push_back({estimate(startCell.X, startCell.Y), 0, start});
    while (!mHeap.empty()) {
        std::pop_heap(mHeap.begin(), mHeap.end(), after);
        HeapEntry top = mHeap.back();
        mHeap.pop_back();
        if (mNodes[top.cell].stamp == closed) continue;
        mNodes[top.cell].stamp = closed;
        ++mExpanded;
        if (top.cell == end) return true;
        const double g = mRealCostSoFar[top.cell];
        GridPosition here = PositionOf(top.cell);
        for (size_t i = 0; i < mSteps.size(); ++i) {
            const Step& step = mSteps[i];
            const uint32_t next = static_cast<uint32_t>(static_cast<int32_t>(top.cell) + step.offset);
            const float c = mCost[next];
            if (c == 0 || mNodes[next].stamp == closed) continue;
            const double ng = g + static_cast<double>(c) * step.cost;
            if (mNodes[next].stamp == open && ng >= mRealCostSoFar[next]) continue;
            mNodes[next].stamp = open;
            mRealCostSoFar[next] = ng;
            mArrivedBy[next] = static_cast<uint8_t>(i);
            mHeap.push_back({ng + estimate(here.X + step.dx, here.Y + step.dy), ng, next});
            std::push_heap(mHeap.begin(), mHeap.end(), after);
        }
    }
    return false;
}

// Walks back from the end by undoing the step that reached each cell: with a stride of 5, index 13
// reached by +5 came from 8. The loop stops at the start before reading its step, which this
// search never wrote.
std::vector<GridPosition> PathGrid::TracePath(uint32_t start, uint32_t end) const {
    std::vector<GridPosition> path;
    for (uint32_t cell = end;;
         cell = static_cast<uint32_t>(static_cast<int32_t>(cell) - mSteps[mArrivedBy[cell]].offset)) {
        path.push_back(PositionOf(cell));
        if (cell == start) break;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace skiff::engine::pathgrid
