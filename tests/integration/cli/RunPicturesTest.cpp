// The pictures of `skiff run`: the last frame written with --screenshot headless and from a window under
// Xvfb (which the run opens, draws and closes by itself), and screenshot paths that cannot be written.
#include "engine/assets/Texture.h"
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace skiff {
namespace {

// Runs skiff, then reads the PNG it left in the scratch folder back through the engine's own
// decoder and looks at size and brightness. The fixture supplies a fresh folder with an empty
// package and a fixed small screen, and the tests differ only in the options they add. A file that
// cannot be decoded comes back as null, so callers assert on the pointer before they dereference
// it.
std::shared_ptr<engine::Texture> ReadPng(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto decoded = engine::Texture::Decode(bytes);
    if (!decoded) return nullptr;
    return decoded.Value();
}

// The preload screen is up after a few frames: something besides the cleared black is drawn.
bool ShowsSomething(const engine::Texture& frame) {
    // One channel above 32 is enough: (0, 0, 33) counts as drawn, while (32, 32, 32) still passes
    // for background.
    for (engine::Color32 pixel : frame.Pixels())
        if (pixel.r > 32 || pixel.g > 32 || pixel.b > 32) return true;
    return false;
}

class RunPictures : public ::testing::Test {
protected:
    // The scratch member is already built when this body runs, although it is declared further
    // down.
    RunPictures() { std::filesystem::create_directories(scratch / "package"); }
    // The fixed 90x160 is what the picture tests compare the decoded width and height with.
    std::string Run(const std::string& options) {
        return "run " + (scratch / "package").string() + " --data " + (scratch / "data").string() +
               " --screen 90x160 " + options;
    }
    // gtest builds a new fixture for each test, so a shot.png from one test cannot satisfy
    // another.
    test::ScratchFolder scratch;
};

TEST_F(RunPictures, AHeadlessRunWritesItsLastFrame) {
    auto run = test::RunSkiff(Run("--frames 3 --screenshot " + (scratch / "shot.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    auto frame = ReadPng(scratch / "shot.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 90);
    EXPECT_EQ(frame->Height(), 160);
    EXPECT_TRUE(ShowsSomething(*frame));
}

TEST_F(RunPictures, AScreenshotThatCannotBeWrittenFailsTheRunWithTheReason) {
    struct Case {
        std::string path;
        const char* message;
    };
    // The first path has a parent folder that does not exist, the second names an existing folder
    // instead of a file.
    for (const Case& c : {Case{(scratch / "missing" / "shot.png").string(), "cannot write the file"},
                          Case{scratch.Path().string(), "cannot write the file"}}) {
        auto run = test::RunSkiff(Run("--frames 1 --screenshot " + c.path));
        // Status 1 marks a run that failed at its work; the missing argument below is a refused
        // command line and gives 2.
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("screenshot '" + c.path + "'"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    auto missing = test::RunSkiff(Run("--frames 1 --screenshot"));
    EXPECT_EQ(missing.status, 2) << missing.output;
    EXPECT_NE(missing.output.find("--screenshot needs a FILE.png"), std::string::npos) << missing.output;
}

TEST_F(RunPictures, WithoutGlTheRunGoesOnWithoutPicturesAndSaysSoOnce) {
    // No EGL vendor library to be found: what a machine without GL looks like to the host.
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", (scratch / "no-such-vendor.json").c_str(), 1);
    auto run = test::RunSkiff(Run("--frames 5 --dump-ui"));
    auto shot = test::RunSkiff(Run("--frames 1 --screenshot " + (scratch / "shot.png").string()));
    // Removed before the first check, because a failing ASSERT returns from the test at once and
    // would leave the variable set for the tests that follow.
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("UIRoot"), std::string::npos) << run.output;
    // This has to be an ASSERT: with npos, first + 1 wraps round to 0, and the search for a second
    // message would find nothing and pass.
    size_t first = run.output.find("rendering is off");
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("rendering is off", first + 1), std::string::npos) << run.output;
    // The same lack of GL is tolerated in a run that asked for no picture, but fails one that did,
    // and no file may be left behind.
    EXPECT_EQ(shot.status, 1) << shot.output;
    EXPECT_NE(shot.output.find("rendering is off"), std::string::npos) << shot.output;
    EXPECT_FALSE(std::filesystem::exists(scratch / "shot.png"));
}

TEST_F(RunPictures, AWindowedRunDrawsIntoItsWindowAndEndsCleanly) {
    // The display is a local of the test, so it lasts until the run has ended and its picture has
    // been checked.
    test::VirtualDisplay display;
    ASSERT_TRUE(display.Use()) << "Xvfb did not start (Debian's xvfb)";
    auto run = test::RunSkiff(Run("--window --frames 4 --screenshot " + (scratch / "window.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    auto frame = ReadPng(scratch / "window.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Width(), 90);
    EXPECT_TRUE(ShowsSomething(*frame));
}

} // namespace
} // namespace skiff
