// Crash safety of the update: a real host process killed with SIGKILL in the middle of a download, then
// a new start over the same folders, must end with a cache whose every file matches its list.
#include "BootFixture.h"

#include "engine/crypto/Digest.h"
#include "engine/io/WebRequest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

// Set in the child: "<package folder>\n<data folder>".
constexpr const char* CHILD_VARIABLE = "SKIFF_BOOT_CRASH_CHILD";
constexpr size_t FILE_SIZE = 256 * 1024;

std::string FileBytes(char seed) {
    std::string bytes(FILE_SIZE, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed * 31 + i * 13 % 253);
    return bytes;
}

// The child: a host booting over the parent's folders until the parent kills it.
[[noreturn]] void RunChild(const std::string& folders) {
    size_t split = folders.find('\n');
    ResetBootGlobals();
    // Long enough that the stalled transfer is still open when the parent kills this process.
    engine::WebRequest::SetDefaultTimeouts(std::chrono::seconds(5), std::chrono::seconds(60));
    BootRun run(folders.substr(0, split), folders.substr(split + 1));
    run.Launch();
    run.RunUntil([] { return false; }, 60);
    _exit(4); // never killed: the parent reports it
}

pid_t StartChild(const fs::path& package, const fs::path& data) {
    std::string variable = std::string(CHILD_VARIABLE) + "=" + package.string() + "\n" + data.string();
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=BootCrash.*";
    std::vector<char*> arguments = {program.data(), filter.data(), nullptr};
    pid_t child = fork();
    if (child == 0) {
        execve(program.c_str(), arguments.data(), environment.data());
        _exit(127);
    }
    return child;
}

TEST(BootCrash, DownloadKilledHalfwayLeavesACacheTheNextStartCompletes) {
    if (const char* folders = std::getenv(CHILD_VARIABLE)) RunChild(folders);

    test::ContentServer server;
    server.SetStallLimit(std::chrono::seconds(60));
    test::ScratchFolder package, data;
    package.Write("Setup/GameSetting.xml", "<gameconfig version=\"" + std::string(APP_VERSION) + "\" server=\"" +
                                               server.BaseUrl() + "\" versioncode=\"1\"/>");
    fs::create_directories(package / "ResFiles");
    server.WriteFile(std::string(APP_VERSION) + "/config.txt", "GAMERESOURCES1@res/\nGameVersion@1\nLogState@1\n");
    std::string gameList, dataList;
    for (char seed : {'a', 'b', 'c'}) {
        std::string name = std::string(1, seed) + ".u3dres";
        server.WriteFile(GAME_FOLDER + name, FileBytes(seed));
        gameList += ListLine(name, FileBytes(seed));
    }
    server.WriteFile(std::string(DATA_FOLDER) + "t.txt", FileBytes('t'));
    dataList = ListLine("t.txt", FileBytes('t'));
    server.WriteFile(std::string(GAME_FOLDER) + "filever.txt", gameList);
    server.WriteFile(std::string(DATA_FOLDER) + "configver.txt", dataList);
    const std::string stalled = std::string(GAME_FOLDER) + "b.u3dres";
    server.SetFault(stalled, test::Fault::StallHalfway());

    pid_t child = StartChild(package.Path(), data.Path());
    ASSERT_GT(child, 0);
    const fs::path part = data / "cache/b.u3dres.download.part";
    bool halfway = false;
    for (int i = 0; i < 3000 && !halfway; ++i) {
        std::error_code error;
        // The web thread writes through a buffered file, so not all of the half sent may be on disk yet.
        halfway = fs::file_size(part, error) >= FILE_SIZE / 4 && !error;
        if (!halfway) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(halfway) << "the child never reached the stalled download";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(data.Read("cache/a.u3dres"), FileBytes('a')) << "the file before the stall was complete";
    EXPECT_FALSE(fs::exists(data / "cache/b.u3dres")) << "a half download never stands under its name";
    EXPECT_FALSE(fs::exists(data / "cache/filever.txt")) << "the list is committed only after every file";

    server.ClearFault(stalled);
    ResetBootGlobals();
    {
        BootRun run(package.Path(), data.Path());
        ASSERT_TRUE(run.Launch());
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    }
    VersionList games, datas;
    ASSERT_TRUE(DecodeVersionFile(gameList, games).Ok());
    ASSERT_TRUE(DecodeVersionFile(dataList, datas).Ok());
    for (const VersionList* list : {&games, &datas}) {
        for (const auto& entry : *list) {
            auto digest = engine::Md5HexOfFile(data / "cache" / std::string(entry.name));
            ASSERT_TRUE(digest.Ok()) << entry.name;
            EXPECT_EQ(*digest, entry.hash) << entry.name;
        }
    }
    EXPECT_EQ(data.Read("cache/filever.txt"), gameList);
    EXPECT_EQ(data.Read("cache/configver.txt"), dataList);
    EXPECT_EQ(server.RequestCount("/" + std::string(GAME_FOLDER) + "a.u3dres"), 1u)
        << "the file completed before the kill matches by MD5 and is not fetched again";
    ResetBootGlobals();
}

} // namespace
} // namespace skiff::host::testing
