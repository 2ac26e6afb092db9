// `skiff run --input FILE`: a file of timed gestures plays through a headless run, and a broken one stops
// the run before it starts, naming the line and the fault.
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using skiff::test::RunSkiff;
using Outcome = skiff::test::SkiffOutcome;

// Runs the real command line several times against one scratch package and data folder. Gesture
// files are written on the spot; a good one must end with status 0, then a table of faulty
// arguments must end with status 2 and the matching message.
TEST(SkiffRunInput, AnInputFilePlaysThroughTheRunAndABrokenOneIsRefused) {
    skiff::test::ScratchFolder folder;
    const std::string package = (folder.Path() / "package").string();
    std::filesystem::create_directories(package);
    // Returns the path it wrote, so a file can be created inside the expression that builds its
    // command line. The temporary stream is closed at the end of its statement, so the text is on
    // disk before the path is used.
    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = (folder.Path() / name).string();
        std::ofstream(path) << text;
        return path;
    };
    const std::string data = " --data " + (folder.Path() / "data").string();

    // Two lines carry time 4, so equal times have to be accepted, as does the leading # line.
    const std::string good = write("good.txt", "# every verb once\n1 tap 360 640\n2 drag 10 10 500 900 3\n"
                                               "3 wheel 100 100 2\n4 key escape\n4 text hi\n5 focus lost\n"
                                               "6 focus gained\n7 press 5 5 0\n8 release 5 5 0\n");
    Outcome played = RunSkiff("run " + package + data + " --frames 12 --input " + good);
    EXPECT_EQ(played.status, 0) << played.output;

    struct Case {
        std::string arguments;
        std::string message;
    };
    // For the 320x240 case only y is at fault: 300 fits the width of 320 but not the height of
    // 240.
    const Case cases[] = {
        {"--input " + write("verb.txt", "1 tap 1 1\n2 swipe 1 1\n"),
         "verb.txt' line 2: unknown verb 'swipe' (tap, press, move, release, drag, wheel, key, text, focus)"},
        {"--screen 320x240 --input " + write("off.txt", "1 tap 300 300\n"),
         "off.txt' line 1: position (300, 300) is outside the 320x240 screen"},
        {"--input " + (folder.Path() / "missing.txt").string(), "missing.txt' cannot be read"},
        {"--input", "--input needs a FILE"},
    };
    for (const Case& c : cases) {
        Outcome run = RunSkiff("run " + package + data + " --frames 2 " + c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        // Status and message alone could also come from a run that failed halfway, so the start-up
        // line must be absent too.
        EXPECT_EQ(run.output.find("Facade Startup."), std::string::npos) << "nothing started: " << run.output;
    }
}

} // namespace
