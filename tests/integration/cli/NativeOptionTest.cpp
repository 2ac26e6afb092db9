// `skiff run --native FILE`: a replies file that cannot serve is refused at start-up with its fault,
// before the host starts; a good one lets the run go on.
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using skiff::test::RunSkiff;

// Both tests write a replies file into a scratch folder and run the executable on an empty package
// folder for a few frames. The line "Facade Startup." serves as the sign that the host started: it
// has to be absent after a refusal and present after a good file. A refusal also has to give
// status 2 and name the option and the fault.
TEST(SkiffRunNative, MalformedRepliesStopTheRunWithTheirFault) {
    skiff::test::ScratchFolder folder;
    std::filesystem::create_directories(folder / "package");
    struct Case {
        const char* file;
        const char* content;
        const char* fault;
    };
    // The first and last files break off in the middle of a table. The second is valid JSON with a
    // misspelt member, so it gets past the parser and has to be caught by the check of member
    // names.
    const Case cases[] = {
        {"broken.json", "{\"gamelogin\": {", "broken.json: not a JSON document"},
        {"typo.json", R"({"gamelogin": {"mesages": []}})", "member 'mesages' is unknown"},
        {"broken.lua", "return {gamelogin = ", "broken.lua"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Write(c.file, c.content).string();
        auto run = RunSkiff("run " + (folder / "package").string() + " --data " + (folder / "data").string() +
                            " --frames 2 --native " + path);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("skiff run: --native: "), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.fault), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Facade Startup."), std::string::npos) << run.output;
    }
    // Here the option is the last word of the command line, so it has no value at all.
    auto missing = RunSkiff("run " + (folder / "package").string() + " --native");
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.output.find("--native needs a Lua or JSON file"), std::string::npos) << missing.output;
}

TEST(SkiffRunNative, AGoodRepliesFileLetsTheRunGoOn) {
    skiff::test::ScratchFolder folder;
    std::filesystem::create_directories(folder / "package");
    const std::string path = folder.Write("phone.lua", "return {gamelogin = {messages = {'LOGIN|ok'}}}").string();
    auto run = RunSkiff("run " + (folder / "package").string() + " --data " + (folder / "data").string() +
                        " --frames 3 --native " + path);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Facade Startup."), std::string::npos) << run.output;
}

} // namespace
