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

// The tests run the executable on scratch folders and check its exit status, its output and the
// files it leaves. Status 2 marks a command line that cannot be understood, while status 1 marks a
// run whose sound file could not be written. In this first test the 1080x1920 screen is 1.5 times
// the 720x1280 canvas on both axes, so the dumped root shows canvas units rather than screen
// pixels.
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

TEST(SkiffRun, AudioOutWritesWhatTheRunPlayedAsAWavFile) {
    skiff::test::ScratchFolder scratch;
    std::string package = (scratch / "cli-audio-package").string();
    std::filesystem::create_directories(package);
    std::string wav = (scratch / "cli-heard.wav").string();
    Outcome run = RunSkiff("run " + package + " --data " + (scratch / "cli-audio-data").string() + " --frames 10 " +
                           "--audio-out " + wav);
    EXPECT_EQ(run.status, 0) << run.output;
    // A WAV header of 44 bytes, then 16-bit stereo frames: the run's real time at 48 kHz, silent here.
    std::FILE* file = std::fopen(wav.c_str(), "rb");
    ASSERT_NE(file, nullptr) << run.output;
    std::array<unsigned char, 44> header{};
    // A file shorter than the header stops the test here, before any header field is read.
    ASSERT_EQ(std::fread(header.data(), 1, header.size(), file), header.size());
    std::fclose(file);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()), 4), "RIFF");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()) + 8, 4), "WAVE");
    EXPECT_EQ(header[22], 2) << "stereo";
    // The rate is stored low byte first: 128 + 187 * 256 + 0 * 65536 = 48000.
    EXPECT_EQ(header[24] | header[25] << 8 | header[26] << 16, 48000);
    // Anything above 44 bytes means that sound data follows the header, even if it is silence.
    EXPECT_GT(std::filesystem::file_size(wav), 44u);

    // The folder does not exist, so the file cannot be created although the command line itself is
    // well formed.
    Outcome refused = RunSkiff("run " + package + " --frames 1 --audio-out /nonexistent/folder/heard.wav");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("cannot write the sound file"), std::string::npos) << refused.output;
}

TEST(SkiffRun, BadCommandLinesAreRefusedWithUsage) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    // The option cases pass the current folder as the package, which exists, so the complaint has
    // to be about the option and not about the folder.
    const Case cases[] = {
        {"run", "no PACKAGE folder given"},
        {"run /nonexistent/package --frames 1", "does not exist"},
        {"run . --frames many", "--frames needs a count"},
        {"run . --screen 720by1280", "--screen needs WIDTHxHEIGHT"},
        {"run . --bogus", "unknown option '--bogus'"},
        {"run . --audio-out", "--audio-out needs a WAV file"},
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
        // Binary mode keeps the content at exactly three bytes on any platform, which the size in
        // the listing relies on.
        FILE* a = fopen((tree + "/z.txt").c_str(), "wb");
        fputs("abc", a);
        fclose(a);
        // Opening for writing and closing at once leaves a file of zero bytes, the empty case of
        // the listing.
        FILE* b = fopen((tree + "/b/a.txt").c_str(), "wb");
        fclose(b);
    }
    // The list is written beside the tree, not inside it, so it cannot turn up among its own
    // entries.
    std::string list = (scratch / "cli-ver.txt").string();
    Outcome ver = RunSkiff("ver " + tree + " " + list);
    ASSERT_EQ(ver.status, 0) << ver.output;
    FILE* in = fopen(list.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::array<char, 512> buffer{};
    // The count returned by fread sets the string's length. The buffer takes up to 512 bytes, so a
    // longer expected listing would need a larger one.
    std::string text(buffer.data(), fread(buffer.data(), 1, buffer.size(), in));
    fclose(in);
    // Each line is path|digest|size, with the path relative to the tree and forward slashes.
    // b/a.txt comes first although it was written second, which shows the sorting.
    EXPECT_EQ(text, "b/a.txt|d41d8cd98f00b204e9800998ecf8427e|0\nz.txt|900150983cd24fb0d6963f7d28e17f72|3\n");

    Outcome pack = RunSkiff("pack " + tree + " " + (scratch / "cli-pack-out").string());
    EXPECT_NE(pack.status, 0) << "a tree without AssetConfig.txt is refused\n" << pack.output;
    EXPECT_EQ(RunSkiff("pack onlyone").status, 2);
}

} // namespace
