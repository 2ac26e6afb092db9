// Crash safety of the update: a real host process killed with SIGKILL in the middle of a download, then
// a new start over the same folders, must end with a cache whose every file matches the served lists.
#include "BootFixture.h"

#include "engine/crypto/Digest.h"
#include "engine/io/WebRequest.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <sys/wait.h>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

// Set in the child: "<package folder>\n<data folder>".
constexpr const char* CHILD_VARIABLE = "SKIFF_BOOT_CRASH_CHILD";
constexpr size_t FILE_SIZE = 256 * 1024;

std::string FileBytes(char seed, int version = 1) {
    std::string bytes(FILE_SIZE, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed * 31 + version * 7 + i * 13 % 253);
    return bytes;
}

// The child: a host booting over the parent's folders until the parent kills it.
[[noreturn]] void RunChild(const std::string& folders) {
    size_t split = folders.find('\n');
    BootContext context;
    // Long enough that the stalled transfer is still open when the parent kills this process.
    engine::WebRequest::SetDefaultTimeouts(std::chrono::seconds(5), std::chrono::seconds(60));
    BootRun run(folders.substr(0, split), folders.substr(split + 1));
    run.Launch();
    run.RunUntil([] { return false; }, 60);
    _exit(4); // never killed: the parent reports it
}

test::ChildProcess StartChild(const fs::path& package, const fs::path& data) {
    return test::ChildProcess::StartSelf(CHILD_VARIABLE, package.string() + "\n" + data.string(),
                                         {"--gtest_filter=BootCrash.*"});
}

// Polls (bounded) until `condition` holds; false when 30 s of real time pass first.
bool WaitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// A content server with a package and configuration pointing at it, serving versions of the files
// a, b, c (game) and t (data).
class CrashScene {
public:
    CrashScene() {
        server.SetStallLimit(std::chrono::seconds(60));
        package.Write("Setup/GameSetting.xml", "<gameconfig version=\"" + std::string(APP_VERSION) + "\" server=\"" +
                                                   server.BaseUrl() + "\" versioncode=\"1\"/>");
        fs::create_directories(package / "ResFiles");
        server.WriteFile(std::string(APP_VERSION) + "/config.txt", "GAMERESOURCES1@res/\nGameVersion@1\nLogState@1\n");
    }

    void Serve(int version) {
        gameList.clear();
        for (char seed : {'a', 'b', 'c'}) {
            std::string name = std::string(1, seed) + ".u3dres";
            server.WriteFile(GAME_FOLDER + name, FileBytes(seed, version));
            gameList += ListLine(name, FileBytes(seed, version));
        }
        server.WriteFile(std::string(DATA_FOLDER) + "t.txt", FileBytes('t', version));
        dataList = ListLine("t.txt", FileBytes('t', version));
        server.WriteFile(std::string(GAME_FOLDER) + "filever.txt", gameList);
        server.WriteFile(std::string(DATA_FOLDER) + "configver.txt", dataList);
    }

    void BootToStartup() {
        BootRun run(package.Path(), data.Path());
        ASSERT_TRUE(run.Launch());
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }, 120));
    }

    // Every file of both served lists is in the cache with its listed digest, and the cached lists are
    // the served ones.
    void ExpectCacheMatchesTheServedLists() {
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
        for (const auto& entry : fs::recursive_directory_iterator(data / "cache")) {
            std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.ends_with(".part") || name.ends_with(".download")) << "left over: " << entry.path();
        }
    }

    BootContext context;
    test::ContentServer server;
    test::ScratchFolder package, data;
    std::string gameList, dataList;
};

TEST(BootCrash, DownloadKilledHalfwayLeavesACacheTheNextStartCompletes) {
    if (const char* folders = std::getenv(CHILD_VARIABLE)) RunChild(folders);

    // One request at a time, and several at once on several web threads: the file after the stalled
    // one has then arrived whole and waits, but must not stand in place before the one it follows.
    for (int parallel : {1, 8}) {
        SCOPED_TRACE(parallel);
        CrashScene scene;
        scene.Serve(1);
        scene.server.WriteFile(std::string(APP_VERSION) + "/config.txt",
                               "GAMERESOURCES1@res/\nGameVersion@1\nLogState@1\nParallelDownloads@" +
                                   std::to_string(parallel) + "\n");
        const std::string stalled = std::string(GAME_FOLDER) + "b.u3dres";
        scene.server.SetFault(stalled, test::Fault::StallHalfway());

        test::ChildProcess child = StartChild(scene.package.Path(), scene.data.Path());
        ASSERT_TRUE(child.Started());
        const fs::path part = scene.data / "cache/b.u3dres.download.part";
        const fs::path after = scene.data / "cache/c.u3dres.download.part";
        // The web thread writes through a buffered file, so not all of the half sent may be on disk yet.
        // With several in flight, the first file may still be landing while the later ones arrive.
        bool halfway = WaitUntil([&] {
            std::error_code error, afterError, firstError;
            bool started = fs::file_size(part, error) >= FILE_SIZE / 4 && !error;
            bool waiting = parallel == 1 || (fs::file_size(after, afterError) == FILE_SIZE && !afterError);
            bool first = fs::file_size(scene.data / "cache/a.u3dres", firstError) == FILE_SIZE && !firstError;
            return started && waiting && first;
        });
        int status = child.Kill();
        ASSERT_TRUE(halfway) << "the child never reached the stalled download";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        EXPECT_EQ(scene.data.Read("cache/a.u3dres"), FileBytes('a')) << "the file before the stall was complete";
        EXPECT_FALSE(fs::exists(scene.data / "cache/b.u3dres")) << "a half download never stands under its name";
        EXPECT_FALSE(fs::exists(scene.data / "cache/c.u3dres")) << "no file is placed before the one it follows";
        EXPECT_FALSE(fs::exists(scene.data / "cache/filever.txt")) << "the list is committed only after every file";

        scene.server.ClearFault(stalled);
        scene.BootToStartup();
        scene.ExpectCacheMatchesTheServedLists();
        EXPECT_EQ(scene.server.RequestCount("/" + std::string(GAME_FOLDER) + "a.u3dres"), 1u)
            << "the file completed before the kill matches by MD5 and is not fetched again";
    }
}

TEST(BootCrash, UpdateKilledThenRolledBackOnTheServerEndsWithTheServedVersion) {
    if (const char* folders = std::getenv(CHILD_VARIABLE)) RunChild(folders);

    CrashScene scene;
    scene.Serve(1);
    scene.BootToStartup();

    // Version 2 replaces a and b, then stalls in c; the process dies there.
    scene.Serve(2);
    const std::string stalled = std::string(GAME_FOLDER) + "c.u3dres";
    scene.server.SetFault(stalled, test::Fault::StallHalfway());
    test::ChildProcess child = StartChild(scene.package.Path(), scene.data.Path());
    ASSERT_TRUE(child.Started());
    bool replaced = WaitUntil([&] {
        std::error_code error;
        return fs::file_size(scene.data / "cache/c.u3dres.download.part", error) >= FILE_SIZE / 4 && !error;
    });
    child.Kill();
    ASSERT_TRUE(replaced) << "the child never reached the stalled download";
    ASSERT_EQ(scene.data.Read("cache/b.u3dres"), FileBytes('b', 2)) << "the newer file was in place";

    // The server goes back to version 1: the cached list of version 1 must not vouch for newer bytes.
    scene.server.ClearFault(stalled);
    scene.Serve(1);
    scene.BootToStartup();
    scene.ExpectCacheMatchesTheServedLists();
}

} // namespace
} // namespace skiff::host::testing
