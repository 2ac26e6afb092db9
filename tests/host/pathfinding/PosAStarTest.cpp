// The grid path-search component on small maps: walkable set, paths, corner points and positions.
#include "host/pathfinding/PosAStar.h"
#include "engine/io/Log.h"
#include "engine/object/World.h"
#include "host/core/GameConst.h"
#include "support/Harness.h"
#include "support/RunContext.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skiff::host {
namespace {

using engine::Vector3;

// Runs the PosAStar component inside a test world and checks which cells are walkable, the paths
// between cells, their reduction to corner points, and the failures. A test loads a map text
// through InitStar, often several in turn on the same component, and then queries it. Block and
// cost changes affect the search but not the walkable set read from the text. This shared map has
// three columns of two cells with only (1, 1) blocked.
constexpr const char* SMALL_MAP = "3,2\n1,1\n1,0\n1,1";

class PosAStarTest : public ::testing::Test {
protected:
    PosAStar& Loaded(const std::string& map) {
        star.InitStar(map);
        return star;
    }
    static std::string OpenMap(int w, int h) {
        std::string text = std::to_string(w) + "," + std::to_string(h);
        for (int x = 0; x < w; ++x) {
            text += "\n";
            // The first value of a column has no comma before it, so OpenMap(2, 2) gives "2,2",
            // "1,1", "1,1".
            for (int y = 0; y < h; ++y) text += y == 0 ? "1" : ",1";
        }
        return text;
    }

    skiff::test::RunContext context;
    testing::Harness harness;
    // Members are initialized in the order they are declared, so the harness must stay above this
    // reference, which points to a component in its world.
    PosAStar& star = harness.GetWorld().CreateObject("Map").AddComponent<PosAStar>();
};

TEST_F(PosAStarTest, TheSmallMapGivesItsWalkableCellsAndAPathAroundTheBlock) {
    Loaded(SMALL_MAP);
    EXPECT_FALSE(star.CanMove(1, 1));
    EXPECT_TRUE(star.CanMove(2, 1));
    // One step beyond each of the four edges: outside cells answer false instead of failing.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) EXPECT_FALSE(star.CanMove(x, y));
    EXPECT_EQ(star.canRun, (std::vector<GridPosition>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}}));

    auto path = star.FindPathRaw({0, 1}, {2, 1});
    // The straight route would take three cells. The block at (1, 1) forces it down to row 0 and
    // back up, which adds two.
    ASSERT_EQ(path.size(), 5u);
    EXPECT_EQ(path.front(), (GridPosition{0, 1}));
    EXPECT_EQ(path.back(), (GridPosition{2, 1}));
    EXPECT_TRUE(std::find(path.begin(), path.end(), GridPosition{1, 1}) == path.end());
    EXPECT_EQ(star.FindPath({0, 1}, {2, 1}), path);

    // One draw could hit a walkable cell by luck, so many are taken.
    for (int i = 0; i < 50; ++i) {
        GridPosition cell = star.RandomCanRun();
        EXPECT_TRUE(star.CanMove(cell.X, cell.Y));
    }
}

TEST_F(PosAStarTest, CornerPointsOfStraightAndBentPathsAndOfTheEnds) {
    Loaded(OpenMap(6, 6));
    EXPECT_EQ(star.FindPath2({0, 0}, {0, 5}), (std::vector<Vector3>{{0, 0, 0}, {0, 5, 0}})) << "straight";
    auto bent = star.FindPath2({0, 0}, {3, 2});
    // Start, one corner and end. Either corner, (3, 0) or (0, 2), would do, so only the count and
    // the ends are checked.
    ASSERT_EQ(bent.size(), 3u) << "an L-shaped path";
    EXPECT_EQ(bent.front(), Vector3(0, 0, 0));
    EXPECT_EQ(bent.back(), Vector3(3, 2, 0));
    EXPECT_EQ(star.FindPath2({4, 4}, {4, 4}), (std::vector<Vector3>{{4, 4, 0}})) << "a cell to itself";

    Loaded(SMALL_MAP);
    EXPECT_TRUE(star.FindPath2({0, 0}, {1, 1}).empty()) << "a blocked end";
    EXPECT_EQ(star.FindPathRaw({1, 0}, {1, 0}), (std::vector<GridPosition>{{1, 0}}));
    // Fractions are cut off, not rounded: (0.9, 1.7) becomes cell (0, 1). The z of 55 plays no
    // part, and the result keeps every cell, not just the corners.
    EXPECT_EQ(star.FindPathOther({0.9f, 1.7f}, {2.2f, 1.0f, 55}),
              (std::vector<Vector3>{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}}));
}

TEST_F(PosAStarTest, CornerPointsFollowTheRasterStep) {
    // The start's own row and column keep the start's coordinates; the end point is added when the last
    // cell is not it.
    std::vector<GridPosition> path{{1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 3}};
    // Column 1 takes the start's x of 1.5 in the first two points. (2, 2) gives no point because
    // it lies inside the straight run from (1, 2) to (3, 2).
    EXPECT_EQ(PosAStar::CornerPoints(path, {1.5f, 1.25f, 0}, {3, 3, 0}),
              (std::vector<Vector3>{{1.5f, 1, 0}, {1.5f, 2, 0}, {3, 2, 0}, {3, 3, 0}}));
    EXPECT_EQ(PosAStar::CornerPoints(path, {1, 1, 0}, {9, 9, 0}).back(), Vector3(9, 9, 0));
    // An empty path stays empty; the end point is not added to it.
    EXPECT_TRUE(PosAStar::CornerPoints({}, {0, 0, 0}, {1, 1, 0}).empty());
}

TEST_F(PosAStarTest, FindPath2LogsItsSearchWhenLoggingIsOn) {
    Loaded(SMALL_MAP);
    engine::LogCapture log;
    star.FindPath2({0, 0}, {1, 0});
    EXPECT_TRUE(log.Contains("START:Position: (0, 0)   END:Position: (1, 0)"));
    EXPECT_TRUE(log.Contains("PATH:Position: (0, 0),Position: (1, 0),"));
    EXPECT_TRUE(log.Contains("PATH2:(0, 0), (1, 0), "));
    GameConst::LogState = false;
    // A new capture is needed, since the first one already holds a "START:" line.
    engine::LogCapture quiet;
    star.FindPath2({0, 0}, {1, 0});
    EXPECT_FALSE(quiet.Contains("START:"));
}

TEST_F(PosAStarTest, PositionsBlockingAndCosts) {
    Loaded(SMALL_MAP);
    star.SetMapWidthAndHeigth(300, 200);
    EXPECT_EQ(star.GetPosition({0, 0}), Vector3(-100, -50, 0));
    EXPECT_EQ(star.GetPosition({2, 1}), Vector3(100, 50, 0));

    Loaded(OpenMap(3, 3));
    star.BlockCell(0, 0);
    EXPECT_TRUE(star.CanMove(0, 0)) << "the walkable map is the map as loaded";
    // Two routes of equal length join these cells, through (0, 0) or (1, 1), so blocking one
    // decides the result.
    auto path = star.FindPathRaw({1, 0}, {0, 1});
    EXPECT_EQ(path, (std::vector<GridPosition>{{1, 0}, {1, 1}, {0, 1}}));
    star.UnblockCell(0, 0);
    star.SetCellCost(1, 1, 5);
    // With (0, 0) open again, the cost of 5 on (1, 1) tips the choice back. The check covers both
    // the unblocking and the cost.
    EXPECT_EQ(star.FindPathRaw({1, 0}, {0, 1}), (std::vector<GridPosition>{{1, 0}, {0, 0}, {0, 1}}));
    EXPECT_THROW(star.SetCellCost(1, 1, 0.5f), std::invalid_argument);
    star.BlockCell(7, 7); // outside: ignored
}

TEST_F(PosAStarTest, BadMapsAndRequestsFailWithoutLosingTheLoadedMap) {
    EXPECT_FALSE(star.CanMove(0, 0)) << "no map yet";
    // Having no map is a logic_error; a loaded map without walkable cells, tested below, is a
    // runtime_error.
    EXPECT_THROW(star.RandomCanRun(), std::logic_error);
    EXPECT_THROW(star.FindPathRaw({0, 0}, {0, 0}), std::logic_error);
    EXPECT_THROW(star.BlockCell(0, 0), std::logic_error);

    Loaded(SMALL_MAP);
    // The second text has a final newline, which makes a fourth line for a width of three.
    for (const char* bad : {"x,2", "3,2\n1\n1\n1\n", "3,2\n1,1,1", "-1,-1", "100000,100000"})
        EXPECT_THROW(star.InitStar(bad), std::runtime_error) << bad;
    EXPECT_EQ(star.SizeX, 3) << "a refused text keeps the map";
    EXPECT_TRUE(star.CanMove(2, 1));
    EXPECT_THROW(star.FindPathRaw({0, 0}, {3, 0}), std::out_of_range);
    EXPECT_THROW(star.FindPathOther({-1, 0}, {0, 0, 0}), std::out_of_range);

    Loaded("2,2\n0\n0");
    EXPECT_THROW(star.RandomCanRun(), std::runtime_error) << "no walkable cell";
    // The start is listed as blocked, yet the search leaves it and passes (0, 1), which the text
    // never lists.
    EXPECT_EQ(star.FindPathRaw({0, 0}, {1, 1}).size(), 3u) << "unlisted cells keep the default cost";
}

} // namespace
} // namespace skiff::host
