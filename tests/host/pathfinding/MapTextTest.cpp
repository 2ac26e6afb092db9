// Reading map texts: the cells they list and the texts they refuse.
#include "host/pathfinding/MapText.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Exercises ParseMapText, which returns either a parsed map or an error text. The first test reads
// the cell lists of full and partly filled maps, and shows that a third header field is ignored.
// The second runs a table of refused texts and matches a fragment of each message, then accepts
// texts that fill their size exactly.
TEST(MapTextTest, ListsCellsByColumnAndKeepsOnlyExactOnesWalkable) {
    auto map = ParseMapText("3,2,ignored\n1,1\n1,0\n1,1\r");
    ASSERT_TRUE(map.Ok()) << map.ErrorText();
    EXPECT_EQ(map->sizeX, 3);
    EXPECT_EQ(map->sizeY, 2);
    EXPECT_EQ(map->walkableCells, (std::vector<GridPosition>{{0, 0}, {0, 1}, {1, 0}, {2, 0}}))
        << "\"1\" followed by a carriage return is not walkable";
    EXPECT_EQ(map->blockedCells, (std::vector<GridPosition>{{1, 1}, {2, 1}}));

    // The three lines are columns 0 to 2: "1" gives (0, 0), the empty line gives a blocked (1, 0),
    // and "0,1" gives (2, 0) and (2, 1).
    auto partial = ParseMapText("4,4\n1\n\n0,1");
    ASSERT_TRUE(partial.Ok()) << partial.ErrorText();
    EXPECT_EQ(partial->walkableCells, (std::vector<GridPosition>{{0, 0}, {2, 1}}));
    EXPECT_EQ(partial->blockedCells, (std::vector<GridPosition>{{1, 0}, {2, 0}})) << "an empty line lists one value";
    // A cell the text never reaches is in neither list; only this flag tells it from a blocked
    // one.
    EXPECT_FALSE(partial->listed[partial->CellIndex(3, 3)]);

    auto header = ParseMapText(" 2 , 3\r");
    ASSERT_TRUE(header.Ok()) << header.ErrorText();
    EXPECT_EQ(header->sizeY, 3) << "white space and a carriage return around the header's numbers";
}

TEST(MapTextTest, RefusesBadHeadersSizesAndTooManyLinesOrValues) {
    struct Case {
        const char* text;
        const char* error;
    };
    // A newline always opens another line, so "0,0\n" already has one too many, and the empty line
    // of "2,0\n" counts as one value.
    const Case cases[] = {
        {"", "is not two integers"},
        {"3", "is not two integers"},
        {"3,x\n1", "is not two integers"},
        {"3.5,2", "is not two integers"},
        {"99999999999999999999,2", "is not two integers"},
        {"-3,2", "is negative"},
        {"300000,200000", "too large"},
        {"2,2\n1,1\n1,1\n", "more than 2 lines"},
        {"2,2\n1,1\n1,1\n1,1", "more than 2 lines"},
        {"0,0\n", "more than 0 lines"},
        {"2,2\n1,1,1", "3 values, more than 2"},
        {"2,0\n", "1 values, more than 0"},
    };
    for (const Case& c : cases) {
        auto map = ParseMapText(c.text);
        ASSERT_FALSE(map.Ok()) << c.text;
        EXPECT_NE(map.ErrorText().find(c.error), std::string::npos) << c.text << ": " << map.ErrorText();
    }
    EXPECT_TRUE(ParseMapText("2,2\n1,1\n1,1").Ok()) << "as many lines and values as the size allows";
    EXPECT_TRUE(ParseMapText("0,0").Ok());
}

} // namespace
} // namespace skiff::host
