// The greedy tile walk: its step order, backing out of dead ends, and its tiles.
#include "host/pathfinding/AStarPath.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Checks AStarPath by comparing whole routes, tile by tile, with sequences written out by hand.
// MapFromPicture turns a drawn grid into the map text that the constructor parses, and Cells
// reduces the returned tiles to coordinate pairs so that they compare by value. Searches leave
// marks on the tiles of their map, which one test reads and another shows do not disturb the next
// search.
std::vector<std::pair<int, int>> Cells(const TileList& tiles) {
    std::vector<std::pair<int, int>> cells;
    for (const auto& tile : tiles) cells.emplace_back(tile->x, tile->y);
    return cells;
}

// Rows of the picture are y from top (last) to bottom (0); columns are x. '#' is blocked.
std::string MapFromPicture(const std::vector<std::string>& rows) {
    int h = static_cast<int>(rows.size());
    // The width comes from the first row, so the picture needs at least one row and no later row
    // may be shorter.
    int w = static_cast<int>(rows[0].size());
    std::string text = std::to_string(w) + "," + std::to_string(h);
    // The text holds one line per column, so x is the outer loop. The picture {".#", ".."} becomes
    // "2,2", "1,1", "1,0": the blocked cell is at x 1, y 1.
    for (int x = 0; x < w; ++x) {
        text += "\n";
        for (int y = 0; y < h; ++y) {
            if (y > 0) text += ",";
            text += rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == '#' ? "0" : "1";
        }
    }
    return text;
}

TEST(AStarPathTest, TheWalkPrefersXAndBacksOutOfDeadEnds) {
    AStarPath open(MapFromPicture({".....", ".....", ".....", ".....", "....."}));
    // The walk uses up the x difference first and only then climbs, which fixes one of several
    // equally short routes.
    EXPECT_EQ(Cells(open.FindPath(open.GetPoint(0, 0), open.GetPoint(2, 2))),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(Cells(open.FindPath(open.GetPoint(3, 3), open.GetPoint(3, 3))),
              (std::vector<std::pair<int, int>>{{3, 3}}));

    // Heading right from (0, 0) enters the pocket (1, 0); the walk backs out of it and goes over the top.
    AStarPath pocket(MapFromPicture({
        ".....",
        ".###.",
        "..#..",
    }));
    EXPECT_EQ(
        Cells(pocket.FindPath(pocket.GetPoint(0, 0), pocket.GetPoint(4, 0))),
        (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 1}, {4, 0}}));
    // The route alone cannot tell a pocket that was entered and left from one never tried; the
    // closed mark left on the tile can.
    EXPECT_TRUE(pocket.GetPoint(1, 0)->closed) << "the dead end was visited";
}

TEST(AStarPathTest, UnreachableAndBlockedEndsGiveEmptyRoutes) {
    AStarPath walled(MapFromPicture({"..#..", "..#..", "..#.."}));
    // Column 2 is blocked over its full height, so nothing joins the two sides.
    EXPECT_TRUE(walled.FindPath(walled.GetPoint(0, 0), walled.GetPoint(4, 0)).empty());
    EXPECT_TRUE(walled.FindPath(walled.GetPoint(0, 0), walled.GetPoint(2, 1)).empty()) << "a blocked end";
    // The next search starts afresh.
    EXPECT_EQ(walled.FindPath(walled.GetPoint(0, 0), walled.GetPoint(1, 2)).size(), 4u);
}

TEST(AStarPathTest, TilesAndTheirOperations) {
    AStarPath path("3,2\n1,1\n1,0\n1,1");
    // Walkable tiles are listed column by column. The second line, "1,0", is column 1, so (1, 1)
    // is the one missing.
    EXPECT_EQ(Cells(path.canRun), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}}));
    EXPECT_FALSE(path.CanMove(1, 1));
    EXPECT_TRUE(path.CanMove(2, 1));
    EXPECT_FALSE(path.CanMove(-1, 0));
    EXPECT_EQ(path.GetPoint(-1, 0), nullptr);
    EXPECT_EQ(path.GetPoint(3, 0), nullptr);
    EXPECT_EQ(path.GetPoint(1, 0), path.GetPoint(1, 0)) << "one tile per cell";

    AStarPoint a(3, 4);
    AStarPoint b(1, 9);
    EXPECT_EQ(a.ToString(), "3, 4");
    // The distance is the sum of both axis differences: |3 - 1| + |4 - 9| = 7.
    EXPECT_EQ(a.Distance(&b), 7);
    EXPECT_TRUE(a.IsEqual(std::make_shared<AStarPoint>(3, 4).get()));
    EXPECT_FALSE(a.IsEqual(nullptr));
    auto shared = std::make_shared<AStarPoint>(3, 4);
    // Finded closes the tile and returns that same tile, so the next line measures from a closed
    // one and gets the largest 32-bit int.
    EXPECT_EQ(shared->Finded(), shared);
    EXPECT_EQ(shared->Distance(&b), 2147483647) << "a closed tile";
    AStarPoint fresh;
    EXPECT_TRUE(fresh.canRun);
    EXPECT_FALSE(fresh.closed);

    path.SetMapWidthAndHeigth(300, 200);
    // Each cell is 300 / 3 by 200 / 2, and the map is centred on the origin. The middle of cell
    // (0, 0) is therefore -150 + 50 and -100 + 50.
    EXPECT_EQ(path.GetPosition(path.GetPoint(0, 0).get()), engine::Vector3(-100, -50, 0));
    EXPECT_EQ(path.GetPosition(path.GetPoint(2, 1).get()), engine::Vector3(100, 50, 0));

    AStarPath partial("2,2\n1");
    // The order counts here: CanMove leaves the unlisted cell as it is, while GetPoint makes a
    // tile for it, which changes the later answer.
    EXPECT_FALSE(partial.CanMove(1, 1)) << "an unlisted tile";
    ASSERT_NE(partial.GetPoint(1, 1), nullptr);
    EXPECT_TRUE(partial.CanMove(1, 1)) << "made walkable by GetPoint";
}

TEST(AStarPathTest, BadMapsAndArgumentsFail) {
    // The third text fails on its final newline, which starts a third line where the width allows
    // two.
    for (const char* bad : {"", "2", "2,2\n1\n1\n", "2,2\n1,1,1", "-2,2", "999999,999999"})
        EXPECT_THROW(AStarPath{bad}, std::runtime_error) << bad;
    AStarPath blocked("2,1\n0\n0");
    EXPECT_THROW(blocked.RandomCanRun(), std::runtime_error);
    // Null arguments give invalid_argument, apart from the runtime_error used for maps that cannot
    // serve the request.
    EXPECT_THROW(blocked.FindPath(nullptr, blocked.GetPoint(0, 0)), std::invalid_argument);
    EXPECT_THROW(blocked.GetPosition(nullptr), std::invalid_argument);
    EXPECT_THROW(AStarPoint().Distance(nullptr), std::invalid_argument);
}

} // namespace
} // namespace skiff::host
