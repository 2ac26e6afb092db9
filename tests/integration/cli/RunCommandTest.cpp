// The skiff executable, run as a user runs it: a bounded headless run that prints the UI tree, and the
// refusals of bad command lines.
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using skiff::test::RunSkiff;
using Outcome = skiff::test::SkiffOutcome;

TEST(SkiffRun, ABoundedHeadlessRunShowsThePreloadScreen) {
    skiff::test::ScratchFolder scratch;
    std::string package = (scratch / "cli-package").string();
    std::filesystem::create_directories(package);
    Outcome run = RunSkiff("run " + package + " --data " + (scratch / "cli-data").string() +
                           " --frames 3 --screen 1080x1920 --dump-ui");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Facade Startup."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("UIRoot [0, 0, 720, 1280]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("PreloadView(Clone)"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Slider(0 in 0..1)"), std::string::npos) << run.output;
}

TEST(SkiffRun, BadCommandLinesAreRefusedWithUsage) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"run", "no PACKAGE folder given"},
        {"run /nonexistent/package --frames 1", "does not exist"},
        {"run . --frames many", "--frames needs a count"},
        {"run . --screen 720by1280", "--screen needs WIDTHxHEIGHT"},
        {"run . --bogus", "unknown option '--bogus'"},
        {"launch", "unknown command 'launch'"},
    };
    for (const Case& c : cases) {
        Outcome run = RunSkiff(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

TEST(SkiffTools, VerListsEveryFileSortedAndPackRefusesABadTree) {
    skiff::test::ScratchFolder scratch;
    std::string tree = (scratch / "cli-ver-tree").string();
    std::filesystem::create_directories(tree + "/b");
    {
        FILE* a = fopen((tree + "/z.txt").c_str(), "wb");
        fputs("abc", a);
        fclose(a);
        FILE* b = fopen((tree + "/b/a.txt").c_str(), "wb");
        fclose(b);
    }
    std::string list = (scratch / "cli-ver.txt").string();
    Outcome ver = RunSkiff("ver " + tree + " " + list);
    ASSERT_EQ(ver.status, 0) << ver.output;
    FILE* in = fopen(list.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::array<char, 512> buffer{};
    std::string text(buffer.data(), fread(buffer.data(), 1, buffer.size(), in));
    fclose(in);
    EXPECT_EQ(text, "b/a.txt|d41d8cd98f00b204e9800998ecf8427e|0\nz.txt|900150983cd24fb0d6963f7d28e17f72|3\n");

    Outcome pack = RunSkiff("pack " + tree + " " + (scratch / "cli-pack-out").string());
    EXPECT_NE(pack.status, 0) << "a tree without AssetConfig.txt is refused\n" << pack.output;
    EXPECT_EQ(RunSkiff("pack onlyone").status, 2);
}

} // namespace
