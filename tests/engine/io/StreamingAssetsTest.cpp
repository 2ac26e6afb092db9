// The package reader over a real folder: listings, whole-file reads, and paths that try to leave it.
#include "engine/io/StreamingAssets.h"

#include "engine/io/Paths.h"
#include "engine/loop/EngineContext.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Builds a small package folder and a second folder outside it for each case, then runs
// StreamingAssets over them through List, Read and Exists. The cases compare its results with the
// files SetUp wrote, so a change to those names or contents has to be matched in the expectations.
// Failures are expected as results whose Ok() is false, or as false from Exists, not as
// exceptions. Only the last case goes through the process-wide Paths settings; the others hand the
// root to the constructor.
class StreamingAssetsTest : public ::testing::Test {
protected:
    // b.u3dres is built with an explicit length of 3, because a string made from the bare literal
    // would stop at its leading zero byte and the file would be empty.
    void SetUp() override {
        package.Write("Setup/GameSetting.xml", "<gameconfig version=\"1.0.3\"/>");
        package.Write("ResFiles/b.u3dres", std::string("\x00\x01\xff", 3));
        package.Write("ResFiles/a.u3dres", "A");
        package.Write("ResFiles/lua/main.lua.bytes", "return 1");
        package.Write("ResFiles/Z_upper.txt", "Z");
        outside.Write("secret.txt", "outside");
    }

    test::ScratchFolder package;
    test::ScratchFolder outside;
};

TEST_F(StreamingAssetsTest, ListsDirectEntriesSortedWithTheirKind) {
    StreamingAssets assets(package.Path().string());
    auto root = assets.List("");
    ASSERT_TRUE(root.Ok()) << root.ErrorText();
    // An empty path means the package root. The files inside Setup and ResFiles do not show up,
    // since only direct entries count.
    EXPECT_EQ(root.Value(), (std::vector<StreamingAssetEntry>{{"ResFiles", true}, {"Setup", true}}));

    auto resources = assets.List("ResFiles");
    ASSERT_TRUE(resources.Ok()) << resources.ErrorText();
    // The order is by byte value, not by alphabet or kind: 'Z' (0x5A) sorts before 'a' (0x61), and
    // the folder lua comes last because of its name.
    EXPECT_EQ(resources.Value(), (std::vector<StreamingAssetEntry>{
                                     {"Z_upper.txt", false}, {"a.u3dres", false}, {"b.u3dres", false}, {"lua", true}}));

    // A missing folder and a path to a file are both failures, so neither can be mistaken for an
    // empty folder.
    EXPECT_FALSE(assets.List("Missing").Ok());
    EXPECT_FALSE(assets.List("ResFiles/a.u3dres").Ok());
}

TEST_F(StreamingAssetsTest, ReadsFilesWhole) {
    StreamingAssets assets(package.Path().string());
    auto binary = assets.Read("ResFiles/b.u3dres");
    ASSERT_TRUE(binary.Ok()) << binary.ErrorText();
    EXPECT_EQ(binary.Value(), (std::vector<uint8_t>{0x00, 0x01, 0xff}));
    auto nested = assets.Read("ResFiles/lua/main.lua.bytes");
    ASSERT_TRUE(nested.Ok());
    EXPECT_EQ(std::string(nested->begin(), nested->end()), "return 1");
    EXPECT_TRUE(assets.Exists("Setup/GameSetting.xml"));

    // Two of these exist, but as folders. Read and Exists must agree that only a file counts.
    for (const char* bad : {"ResFiles/none.u3dres", "ResFiles", "ResFiles/lua"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(assets.Read(bad).Ok());
        EXPECT_FALSE(assets.Exists(bad));
    }
}

TEST_F(StreamingAssetsTest, RefusesPathsThatLeaveThePackage) {
    StreamingAssets assets(package.Path().string());
    // Climbs out of the package and down into the other scratch folder; it points at the real
    // secret.txt when both folders share a parent.
    std::string escape = "../" + outside.Path().filename().string() + "/secret.txt";
    std::string absolute = (outside / "secret.txt").string();
    // "ResFiles/../../x" starts with a valid folder, then climbs one level too far. The backslash
    // path is refused although the same file is readable with a forward slash.
    for (const std::string& bad :
         {escape, absolute, std::string("ResFiles/../../x"), std::string("ResFiles\\a.u3dres")}) {
        SCOPED_TRACE(bad);
        auto read = assets.Read(bad);
        ASSERT_FALSE(read.Ok());
        // The text matters: a failure alone would also come from a file that is merely absent,
        // such as x.
        EXPECT_NE(read.ErrorText().find("unsafe name"), std::string::npos) << read.ErrorText();
        EXPECT_FALSE(assets.Exists(bad));
        EXPECT_FALSE(assets.List(bad).Ok());
    }
    EXPECT_FALSE(assets.List("..").Ok());
}

TEST_F(StreamingAssetsTest, DefaultReaderFollowsTheConfiguredPackage) {
    EngineContext context; // the configured folders end with the case
    test::ScratchFolder data;
    // Has to run before the reader below is built, since that reader is given no root of its own.
    Paths::Configure(package.Path().string(), data.Path().string());
    StreamingAssets assets;
    EXPECT_EQ(assets.Root(), package.Path().string());
    auto setting = assets.Read("Setup/GameSetting.xml");
    ASSERT_TRUE(setting.Ok()) << setting.ErrorText();
    EXPECT_EQ(std::string(setting->begin(), setting->end()), "<gameconfig version=\"1.0.3\"/>");
}

} // namespace
} // namespace skiff::engine
