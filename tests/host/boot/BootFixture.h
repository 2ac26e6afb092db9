#pragma once
// Whole boots against a real content server on 127.0.0.1: a package folder (settings file, packed
// resources), a data folder (cache, stored settings), the host launched on its real first scene with a
// fixed frame step, and a recorder of every progress record and "Startup" notification.

#include "engine/io/Log.h"
#include "host/boot/MainGameMgr.h"
#include "host/startup/HostApplication.h"
#include "support/ContentServer.h"
#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skiff::host::testing {

constexpr const char* APP_VERSION = "1.0.0";
// Where the content lives on the server: GAMERESOURCES1 is "res/", the OS "android".
constexpr const char* GAME_FOLDER = "res/android/";
constexpr const char* DATA_FOLDER = "res/data/";

// Server paths of a game file and a data file.
inline std::string GamePath(const std::string& name) { return std::string(GAME_FOLDER) + name; }
inline std::string DataPath(const std::string& name) { return std::string(DATA_FOLDER) + name; }

// `size` bytes of a repeatable pattern that `seed` tells apart.
inline std::string Bytes(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
}

struct ProgressRecord {
    std::string label;
    float progress;
    double time;    // game time when it was sent
    uint64_t frame; // the frame it was sent in
};

// A fresh run context for one boot case: what the case changes of the class-wide state ends with it, and
// the web limits start far above what a loopback transfer needs even on a loaded machine (tests of stalls
// set short ones themselves). Declared first, so that it goes last.
class BootContext {
public:
    BootContext();

private:
    test::RunContext mRun;
};

// One launched host and what it reported. Frames run on a fixed 1/30 s step.
class BootRun {
public:
    BootRun(const std::filesystem::path& package, const std::filesystem::path& data);
    ~BootRun();
    BootRun(const BootRun&) = delete;
    BootRun& operator=(const BootRun&) = delete;

    bool Launch();
    void RunFrames(int count);
    // Frames with a pause of 1 ms of real time between them until the predicate holds or `wallSeconds`
    // of real time pass. Returns whether it held.
    bool RunUntil(const std::function<bool()>& predicate, double wallSeconds = 60);
    // Frames until `seconds` of game time have passed (no pauses).
    void RunFor(double seconds);

    engine::App& App() { return mApplication.GetApp(); }
    MainGameMgr* Boot() const;
    double GameTime();

    const std::vector<ProgressRecord>& Progress() const;
    std::vector<std::string> Labels() const;
    int Startups() const;
    // The frame in which the latest "Startup" was sent.
    uint64_t StartupFrame() const;
    // Index of the first record with that label at or after `from`; npos when none.
    size_t Find(const std::string& label, size_t from = 0) const;

private:
    struct Recorder;
    HostApplication mApplication;
    std::shared_ptr<Recorder> mRecorder;
};

// A boot fixture: a content server with a configuration for APP_VERSION, a package whose settings file
// points at the server, and an empty data folder. Version lists are built up with ServeGameFile and
// ServeDataFile and published with PublishLists.
class BootTest : public ::testing::Test {
protected:
    BootTest();
    ~BootTest() override;

    void WriteSettings(const std::string& xml);
    // "config.txt" for APP_VERSION: the resource folders plus `extra` lines.
    void ServeConfig(const std::string& extra = "GameVersion@1\n");
    void ServeGameFile(const std::string& name, const std::string& bytes);
    void ServeDataFile(const std::string& name, const std::string& bytes);
    // Writes "filever.txt" and "configver.txt" from the files served so far (in that order).
    void PublishLists();
    std::string GameListText() const { return mGameList; }
    std::string DataListText() const { return mDataList; }
    void PackFile(const std::string& name, const std::string& bytes);
    void CacheFile(const std::string& name, const std::string& bytes);
    std::filesystem::path CachePath() const { return mData / "cache"; }
    std::string ReadCache(const std::string& name) const { return mData.Read("cache/" + name); }

    // Starts the host (creating it when needed).
    BootRun& Start();
    BootRun& Run();
    size_t Requests(const std::string& serverPath) const { return server.RequestCount("/" + serverPath); }

    BootContext context;
    engine::LogCapture log;
    test::ContentServer server;
    test::ScratchFolder mPackage;
    test::ScratchFolder mData;
    std::unique_ptr<BootRun> mRun;

private:
    std::string mGameList;
    std::string mDataList;
};

std::string Md5(const std::string& bytes);
std::string ListLine(const std::string& name, const std::string& bytes);

} // namespace skiff::host::testing
