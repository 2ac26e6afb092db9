// The grid A* package: shortest paths checked against an exhaustive Dijkstra on random grids, the
// package's promises about ends, blocking and costs, and the errors it raises.
#include "engine/pathgrid/PathGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <stdexcept>

namespace skiff::engine::pathgrid {
namespace {

// Cheapest cost from start to end by plain Dijkstra over every cell; infinity when unreachable.
double DijkstraCost(const PathGrid& grid, GridPosition start, GridPosition end, const MovePattern& pattern) {
    const int w = grid.Width();
    const int h = grid.Height();
    // Cells are numbered row by row as Y * w + X, and the loop below turns a number back into a
    // position with % and /.
    std::vector<double> best(static_cast<size_t>(w * h), std::numeric_limits<double>::infinity());
    using Entry = std::pair<double, int>;
    // std::greater turns the queue round so that the cheapest entry comes out first; by default it
    // would be the dearest.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    // The start costs nothing and is not checked for being blocked, in line with the rule that a
    // blocked start may be left.
    best[static_cast<size_t>(start.Y * w + start.X)] = 0;
    open.push({0, start.Y * w + start.X});
    while (!open.empty()) {
        auto [cost, cell] = open.top();
        open.pop();
        // The queue cannot lower an entry in place, so a cheaper way to a cell adds a second one.
        // The dearer one left behind is recognised here and skipped.
        if (cost > best[static_cast<size_t>(cell)]) continue;
        GridPosition here{cell % w, cell / w};
        for (const Move& move : pattern) {
            GridPosition next{here.X + move.dx, here.Y + move.dy};
            auto entry = grid.Cost(next);
            // An empty cost has to cover cells off the grid as well as blocked ones, because the
            // neighbour's position is used as an index right after this.
            if (!entry) continue;
            // A step costs the entered cell's cost times the move's cost, so the start cell's own
            // cost never counts. Entering a cell of cost 4 diagonally adds 4 * 1.5 = 6.
            double reached = cost + static_cast<double>(*entry) * move.cost;
            double& known = best[static_cast<size_t>(next.Y * w + next.X)];
            if (reached < known) {
                known = reached;
                open.push({reached, next.Y * w + next.X});
            }
        }
    }
    return best[static_cast<size_t>(end.Y * w + end.X)];
}

// The cost of a path as the package defines it, after checking that each step is one of the pattern's.
double PathCost(const PathGrid& grid, const std::vector<GridPosition>& path, const MovePattern& pattern) {
    double total = 0;
    for (size_t i = 1; i < path.size(); ++i) {
        // Stays null when the step between the two cells matches no move, such as a jump over a
        // cell.
        const Move* used = nullptr;
        for (const Move& move : pattern)
            if (path[i].X - path[i - 1].X == move.dx && path[i].Y - path[i - 1].Y == move.dy) used = &move;
        EXPECT_NE(used, nullptr) << "step " << i << " is not a move of the pattern";
        auto entry = grid.Cost(path[i]);
        EXPECT_TRUE(entry.has_value()) << "step " << i << " enters a blocked cell";
        // The expectations above do not end the function, so this return keeps the next line from
        // using a missing value. No real cost is negative, so -1 also fails the caller's
        // comparison.
        if (used == nullptr || !entry) return -1;
        total += static_cast<double>(*entry) * used->cost;
    }
    return total;
}

// One family of random grids, each searched many times with the same kind of costs and moves.
struct RandomCase {
    const char* name;
    int maxCost;         // costs 1..maxCost; 0 keeps every cost at 1
    bool fractional;     // costs with fractions (the real-valued search)
    bool eightWay;       // diagonal steps of cost 1.5 besides the four straight ones
    double blockedShare; // share of blocked cells
};

TEST(PathGridTest, PathsCostWhatAnExhaustiveDijkstraFindsOnRandomGrids) {
    const RandomCase cases[] = {
        {"unit costs", 0, false, false, 0.3},
        {"integer costs 1-9", 9, false, false, 0.25},
        {"large integer costs", 200, false, false, 0.2},
        {"fractional costs", 5, true, false, 0.2},
        {"eight-way moves", 9, false, true, 0.3},
    };
    MovePattern eightWay = FourWayPattern();
    // A diagonal costs 1.5 against 2 for the two straight steps it replaces on unit cells, so the
    // search has a reason to use it.
    for (auto [dx, dy] : {std::pair{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) eightWay.push_back({dx, dy, 1.5f});
    // A fixed seed makes a run repeatable, so a failing grid comes back. Another standard library
    // may draw different values from the real-valued distribution.
    std::mt19937 random(20261224);
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MovePattern& pattern = c.eightWay ? eightWay : FourWayPattern();
        for (int gridIndex = 0; gridIndex < 40; ++gridIndex) {
            // Sides run from 1 to 12, which includes single rows, single columns and grids of one
            // cell.
            int w = 1 + static_cast<int>(random() % 12);
            int h = 1 + static_cast<int>(random() % 12);
            PathGrid grid(w, h);
            std::uniform_real_distribution<double> share(0, 1);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (share(random) < c.blockedShare)
                        grid.Block({x, y});
                    else if (c.maxCost > 0)
                        grid.SetCost({x, y}, c.fractional ? 1.0f + static_cast<float>(share(random) * c.maxCost)
                                                          : static_cast<float>(1 + random() % c.maxCost));
                }
            }
            // The same grid serves many searches: the stamps must keep them apart.
            for (int query = 0; query < 15; ++query) {
                // Either end may land on a blocked cell and both may be the same, so those cases
                // are tested along with the ordinary ones.
                GridPosition start{static_cast<int>(random() % w), static_cast<int>(random() % h)};
                GridPosition end{static_cast<int>(random() % w), static_cast<int>(random() % h)};
                auto path = grid.FindPath(start, end, pattern);
                // A blocked end is unreachable unless it is also the start: then the path is that
                // one cell and its cost is 0.
                double expected = grid.IsBlocked(end) && !(start == end) ? std::numeric_limits<double>::infinity()
                                                                         : DijkstraCost(grid, start, end, pattern);
                if (std::isinf(expected)) {
                    EXPECT_TRUE(path.empty()) << w << "x" << h << " from " << start.X << "," << start.Y;
                    continue;
                }
                ASSERT_FALSE(path.empty())
                    << w << "x" << h << " from " << start.X << "," << start.Y << " to " << end.X << "," << end.Y;
                EXPECT_EQ(path.front(), start);
                EXPECT_EQ(path.back(), end);
                // Costs are compared, not cells, because several paths may be equally cheap. The
                // tolerance grows with the cost: 0.001 at 0 and 0.101 at 100.
                EXPECT_NEAR(PathCost(grid, path, pattern), expected, 1e-3 * (1 + expected));
            }
        }
    }
}

TEST(PathGridTest, EndsBlockingAndCostsKeepTheirPromises) {
    PathGrid grid(5, 3);
    const MovePattern pattern = FourWayPattern();
    EXPECT_EQ(grid.FindPath({2, 1}, {2, 1}, pattern), (std::vector<GridPosition>{{2, 1}})) << "a cell to itself";

    // A wall across the middle column but for its top cell.
    grid.Block({2, 0});
    grid.Block({2, 1});
    auto around = grid.FindPath({0, 0}, {4, 0}, pattern);
    // The only gap is (2, 2): 4 moves to reach it and 4 more to the end make 8 moves, or 9 cells,
    // with the gap in the middle at index 4.
    ASSERT_EQ(around.size(), 9u);
    EXPECT_EQ(around[4], (GridPosition{2, 2}));

    grid.Block({2, 2});
    EXPECT_TRUE(grid.FindPath({0, 0}, {4, 0}, pattern).empty()) << "the wall is closed";
    grid.Unblock({2, 2});
    EXPECT_EQ(grid.FindPath({0, 0}, {4, 0}, pattern).size(), 9u) << "unblocked again";

    // Only (2, 2) was opened again; (2, 0) is still part of the wall and can be left but not
    // entered.
    EXPECT_TRUE(grid.FindPath({0, 0}, {2, 0}, pattern).empty()) << "a blocked end";
    EXPECT_EQ(grid.FindPath({2, 0}, {1, 0}, pattern).size(), 2u) << "a blocked start may be left";

    // An expensive cell is walked around when a cheaper way exists.
    PathGrid open(3, 3);
    open.SetCost({1, 1}, 9);
    auto cheap = open.FindPath({1, 0}, {1, 2}, pattern);
    // Straight through the centre costs 9 + 1 = 10. Going round takes four moves at cost 1, which
    // is 4, and passes five cells.
    EXPECT_EQ(cheap.size(), 5u);
    EXPECT_TRUE(std::find(cheap.begin(), cheap.end(), GridPosition{1, 1}) == cheap.end());
    open.SetCost({1, 1}, 2);
    // Now the straight way costs 2 + 1 = 3, below the 4 of going round.
    EXPECT_EQ(open.FindPath({1, 0}, {1, 2}, pattern).size(), 3u) << "cost 2 straight beats cost 4 around";
    open.Block({1, 1});
    open.Unblock({1, 1});
    // The cell had cost 2 before it was blocked, so a result of 1 shows that blocking does not
    // remember the earlier cost.
    EXPECT_EQ(open.Cost({1, 1}), std::optional<float>(1)) << "unblocking restores the default cost";
}

TEST(PathGridTest, BadRequestsAreRefusedWithClearErrors) {
    PathGrid grid(3, 2);
    const MovePattern pattern = FourWayPattern();
    // One position past each edge of the 3 x 2 grid. The columns end at 2 and the rows at 1, so 3
    // and 2 are the first ones outside.
    for (GridPosition outside : {GridPosition{-1, 0}, GridPosition{3, 0}, GridPosition{0, 2}, GridPosition{0, -7}}) {
        EXPECT_THROW(grid.FindPath(outside, {0, 0}, pattern), std::out_of_range);
        EXPECT_THROW(grid.FindPath({0, 0}, outside, pattern), std::out_of_range);
        // Changing a cell outside the grid does nothing, whereas searching from or to one throws.
        grid.Block(outside); // ignored
        grid.SetCost(outside, 3);
    }
    // 0.5 is refused although it is positive and finite, so being above 0 is not enough for a
    // cost.
    for (float bad : {0.0f, 0.5f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
        EXPECT_THROW(grid.SetCost({0, 0}, bad), std::invalid_argument) << bad;
    // The first pattern has a move of two cells and the second a move that costs nothing; each is
    // refused before any path is returned.
    EXPECT_THROW(grid.FindPath({0, 0}, {1, 1}, MovePattern{{2, 0, 1}}), std::invalid_argument);
    EXPECT_THROW(grid.FindPath({0, 0}, {1, 1}, MovePattern{{1, 0, 0}}), std::invalid_argument);

    // The largest square accepted here has 4096 * 4096 = 16777216 cells. One more column, in the
    // list below, is already too many, while an empty grid is allowed.
    EXPECT_FALSE(PathGrid::SizeProblem(4096, 4096).has_value());
    EXPECT_FALSE(PathGrid::SizeProblem(0, 0).has_value());
    // The sizes are 64-bit because 300000 * 200000 is 60000000000 cells, far beyond what 32 bits
    // hold; a product that wrapped round could look acceptable.
    for (auto [w, h] : {std::pair<int64_t, int64_t>{-1, 5}, {5, -1}, {4097, 4096}, {300000, 200000}, {1 << 30, 1}}) {
        auto problem = PathGrid::SizeProblem(w, h);
        ASSERT_TRUE(problem.has_value()) << w << " x " << h;
        // The message has to quote both sizes as they were asked for, for example "4097 x 4096".
        EXPECT_NE(problem->find(std::to_string(w) + " x " + std::to_string(h)), std::string::npos) << *problem;
    }
    EXPECT_THROW(PathGrid(-3, 2), std::length_error);
    PathGrid empty(0, 0);
    // A grid of no cells can be built, but even (0, 0) lies outside it, so a search from a cell to
    // itself throws here too.
    EXPECT_THROW(empty.FindPath({0, 0}, {0, 0}, pattern), std::out_of_range);
}

} // namespace
} // namespace skiff::engine::pathgrid
