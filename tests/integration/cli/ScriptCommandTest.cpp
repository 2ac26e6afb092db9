// `skiff script` run as a user runs it: what the script prints, per-frame update until it returns true,
// the exit status and message of a Lua error and of a time-out, and refused command lines.
#include "support/ContentServer.h"
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"
#include "support/TestFiles.h"
#include "tools/Pack.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

using skiff::test::ScratchFolder;
using skiff::testing::WriteFile;

using skiff::test::RunSkiff;
using Outcome = skiff::test::SkiffOutcome;

// Writes small Lua files into a scratch folder, hands them to the script command and judges it by
// status and printed text. A script alone is loaded, after which its update function is called
// frame by frame until it returns true, raises an error or the allowed seconds run out. With a
// package the host has to boot first, so those tests also lay out settings, packed bundles and a
// local server before the run. Status 1 stands for a script or wait that failed, 2 for a command
// line that was refused.
TEST(SkiffScript, RunsTheFileThenUpdateUntilItReturnsTrue) {
    skiff::test::ScratchFolder folder;
    WriteFile(folder / "helper.lua", "return {greeting = 'hello from a module'}");
    // Calls one and two return nothing, which keeps the loop going; the third prints and returns
    // true. The module sits beside main.lua, and that is where require has to find it.
    WriteFile(folder / "main.lua", "local helper = require('helper')\n"
                                   "print(helper.greeting)\n"
                                   "local frames = 0\n"
                                   "function update()\n"
                                   "  frames = frames + 1\n"
                                   "  if frames == 3 then print('done after ' .. frames .. ' frames') return true end\n"
                                   "end\n");
    Outcome run = RunSkiff("script " + (folder / "main.lua").string(), false);
    EXPECT_EQ(run.status, 0) << run.output;
    // Compared as a whole, so an extra line of host logging in the output would fail the test as
    // surely as a missing print.
    EXPECT_EQ(run.output, "hello from a module\ndone after 3 frames\n");
}

TEST(SkiffScript, ALuaErrorExitsWithItsMessageAndTraceback) {
    skiff::test::ScratchFolder folder;
    WriteFile(folder / "broken.lua", "local function inner() error('something broke') end\ninner()\n");
    Outcome run = RunSkiff("script " + (folder / "broken.lua").string(), true);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("broken.lua:1: something broke"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("stack traceback:"), std::string::npos) << run.output;

    // Here loading succeeds and the error comes out of a later update call; it must end in the
    // same status as an error in the chunk itself.
    WriteFile(folder / "late.lua", "function update() error('late failure') end\n");
    run = RunSkiff("script " + (folder / "late.lua").string(), true);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("late.lua:1: late failure"), std::string::npos) << run.output;
}

TEST(SkiffScript, AnUpdateThatNeverFinishesTimesOut) {
    skiff::test::ScratchFolder folder;
    // Returning false counts as not finished, so only the limit of half a second can end this run.
    WriteFile(folder / "forever.lua", "function update() return false end\n");
    Outcome run = RunSkiff("script " + (folder / "forever.lua").string() + " --seconds 0.5", true);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("time-out"), std::string::npos) << run.output;
}

TEST(SkiffScript, WithAPackageTheFileRunsOnceTheBootHasStartedTheScripting) {
    // A package in packaged-resources mode: its settings point at a content server on loopback whose
    // configuration keeps the boot from downloading, and its ResFiles hold the script bundles.
    skiff::test::ScratchFolder folder;
    WriteFile(folder / "content" / "AssetConfig.txt", "Lua64|1\n");
    WriteFile(folder / "content" / "Lua64" / "main.lua", "function main() booted = 'from the bundles' end\n");
    WriteFile(folder / "content" / "Lua64" / "game" / "rules.lua", "return {name = 'rules module'}\n");
    std::ostringstream out, err;
    // Pack reads the content tree from disk, so the files above must be written first. A failure
    // shows the packer's own error text, and ASSERT stops the test before it boots a package
    // without bundles.
    ASSERT_EQ(skiff::tools::Pack((folder / "content").string(), (folder / "package" / "ResFiles").string(), out, err),
              0)
        << err.str();
    // Must stay alive until the run is over, since the package settings carry its address.
    skiff::test::ContentServer server;
    // The folder name 1.0.0 matches the version attribute in the settings below; the two have to
    // change together.
    server.WriteFile("1.0.0/config.txt", "GAMERESOURCES1@res/\nLogState@1\n");
    WriteFile(folder / "package" / "Setup" / "GameSetting.xml",
              "<settings><gameconfig channel=\"test\" version=\"1.0.0\" server=\"" + server.BaseUrl() +
                  "\" gameid=\"com.skiff.test\" versioncode=\"1\"/></settings>");
    // The global booted is set only inside main() of the packed main.lua, so printing its text
    // proves that the boot ran main before the probe. The require resolves Lua64/game/rules.lua
    // from the bundles, as the probe's own folder holds no such module.
    WriteFile(folder / "probe.lua",
              "local boot = MgrUtil.GetMainGameMgr()\n"
              "print(booted, require('game.rules').name, GameConst.GameState, boot.AddRequestState)\n");
    Outcome run = RunSkiff(
        "script " + (folder / "probe.lua").string() + " " + (folder / "package").string() + " --seconds 30", false);
    EXPECT_EQ(run.status, 0) << run.output;
    // Lua's print separates its arguments with tabs, hence the \t between the four values.
    EXPECT_EQ(run.output, "from the bundles\trules module\ttrue\ttrue\n");
}

TEST(SkiffScript, WithAPackageWhoseBootCannotFinishTheWaitRunsOut) {
    // An empty package has no settings file: the boot stops and "Startup" never comes.
    skiff::test::ScratchFolder folder;
    WriteFile(folder / "probe.lua", "print('never')\n");
    std::filesystem::create_directories(folder / "package");
    // The probe is valid and would print at once, so the half second is spent waiting for the
    // boot.
    Outcome run = RunSkiff(
        "script " + (folder / "probe.lua").string() + " " + (folder / "package").string() + " --seconds 0.5", true);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("time-out: the host's start-up did not finish"), std::string::npos) << run.output;
}

TEST(SkiffScript, BadCommandLinesAreRefusedWithUsage) {
    struct Case {
        const char* arguments;
        const char* message;
    };
    // Apart from the first two, the cases name a script that is part of the source tree, so the
    // fault lies in what follows it. A negative limit gets the same message as a word.
    const Case cases[] = {
        {"script", "no FILE given"},
        {"script /nonexistent/file.lua", "is not a file"},
        {"script " SKIFF_SOURCE_DIR "/tests/lua/bindings.lua --seconds soon", "--seconds needs a number"},
        {"script " SKIFF_SOURCE_DIR "/tests/lua/bindings.lua --seconds -1", "--seconds needs a number"},
        {"script " SKIFF_SOURCE_DIR "/tests/lua/bindings.lua /nonexistent/package", "does not exist"},
        {"script " SKIFF_SOURCE_DIR "/tests/lua/bindings.lua --bogus", "unknown option '--bogus'"},
    };
    for (const Case& c : cases) {
        Outcome run = RunSkiff(c.arguments, true);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

} // namespace
