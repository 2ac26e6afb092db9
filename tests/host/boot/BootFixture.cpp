// The boot fixture: folders, content server, launched host and its recorded progress.
#include "BootFixture.h"

#include "BuiltinResources.h"
#include "engine/crypto/Digest.h"
#include "engine/io/WebRequest.h"
#include "engine/loop/App.h"
#include "engine/mvc/Mediator.h"
#include "host/core/AppFacade.h"
#include "host/core/Notice.h"
#include "host/core/PreloadViewData.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace skiff::host::testing {

namespace fs = std::filesystem;

std::string Md5(const std::string& bytes) { return engine::Md5Hex(std::string_view(bytes)); }

// One line of a version list, as name, MD5 and decimal byte count: for "a.u3dres" holding "bundle"
// it ends in "|6". The closing newline lets callers build a list by appending lines.
std::string ListLine(const std::string& name, const std::string& bytes) {
    return name + "|" + Md5(bytes) + "|" + std::to_string(bytes.size()) + "\n";
}

BootContext::BootContext() {
    engine::WebRequest::SetDefaultTimeouts(std::chrono::seconds(10), std::chrono::seconds(30));
    // The deadline grows with the size at 16 KiB per second on top of the 60 s, so a 64 KiB file
    // gets 60 + 4 = 64 s.
    engine::WebRequest::SetDefaultDeadline(std::chrono::seconds(60), 16 * 1024);
}

// ---- Recorder ----

struct BootRun::Recorder : engine::Mediator {
    static constexpr const char* NAME = "BootTestRecorder";
    explicit Recorder(const engine::Clock* clock) : engine::Mediator(NAME), clock(clock) {}
    std::vector<std::string> ListNotificationInterests() const override {
        return {std::string(Notice::UPDATE_PROGRESS), std::string(Notice::STARTUP)};
    }
    // A "Startup" is only counted. Any other notification becomes a record when its body is
    // PreloadViewData and is dropped otherwise. Time and frame are read as the notification
    // arrives, so tests can subtract the times of two records.
    void HandleNotification(const engine::Notification& notification) override {
        if (notification.Name() == Notice::STARTUP) {
            ++startups;
            startupFrame = clock->FrameCount();
        } else if (const auto* data = notification.BodyAs<PreloadViewData>()) {
            progress.push_back({data->label, data->progress, clock->Time(), clock->FrameCount()});
        }
    }
    // Borrowed from the application's App, which has to be alive whenever a notification arrives.
    const engine::Clock* clock;
    std::vector<ProgressRecord> progress;
    int startups = 0;
    uint64_t startupFrame = 0;
};

namespace {

// Called while BootRun initialises mApplication, so the built-in resources are registered and the
// script file is written before the host is constructed.
LaunchOptions Options(const fs::path& package, const fs::path& data) {
    app::RegisterBuiltinResources();
    LaunchOptions options;
    options.package = package.string();
    options.dataDir = data.string();
    // Each frame advances game time by the same step however long it really took, so game-time
    // delays in tests do not depend on the machine's speed.
    options.fixedStep = true;
    // The boot's bundles carry no scripts: the scripting reads a main script of plain files, so that
    // "Startup" runs through.
    fs::path scripts = data.parent_path() / "boot-scripts";
    fs::create_directories(scripts);
    // The temporary stream closes at the end of this statement, so the script is fully on disk
    // before the host can read it. Later runs with the same parent folder overwrite it with the
    // same text.
    std::ofstream(scripts / "main.lua") << "function main() end\n";
    options.scriptFolders = {scripts.string()};
    return options;
}

} // namespace

// The recorder takes its clock from mApplication, so mApplication must stay declared before
// mRecorder. Registering here, ahead of Launch, lets the recorder hear the boot from its first
// notification.
BootRun::BootRun(const fs::path& package, const fs::path& data)
    : mApplication(Options(package, data)), mRecorder(std::make_shared<Recorder>(&mApplication.GetApp().GetClock())) {
    AppFacade::Instance().RegisterMediator(mRecorder);
}

// The application's context releases the facade with the recorder and the preload mediator in it.
BootRun::~BootRun() = default;

bool BootRun::Launch() {
    if (!mApplication.Launch()) return false;
    mApplication.RunFrames(1);
    return true;
}

void BootRun::RunFrames(int count) {
    for (int i = 0; i < count; ++i) App().Frame();
}

// The predicate is tested before each frame and once more after the time is up, so the effect of
// the last frame still counts. The pause lets web threads work. With a 1/30 s step and at least 1
// ms per frame, game time can run about 33 times faster than real time: a 3 s retry delay is some
// 90 frames.
bool BootRun::RunUntil(const std::function<bool()>& predicate, double wallSeconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        App().Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return predicate();
}

void BootRun::RunFor(double seconds) {
    // The small tolerance absorbs rounding in the summed steps. Without it, 300 steps of 1/30 s
    // could end just below 10 s and cost an extra frame.
    double end = GameTime() + seconds - 1e-9;
    // The guard ends the loop even if the clock does not advance.
    for (int guard = 0; guard < 1'000'000 && GameTime() < end; ++guard) App().Frame();
}

double BootRun::GameTime() { return App().GetClock().Time(); }

MainGameMgr* BootRun::Boot() const { return AppFacade::Instance().GetManager<MainGameMgr>(); }

const std::vector<ProgressRecord>& BootRun::Progress() const { return mRecorder->progress; }

std::vector<std::string> BootRun::Labels() const {
    std::vector<std::string> labels;
    for (const auto& record : mRecorder->progress) labels.push_back(record.label);
    return labels;
}

int BootRun::Startups() const { return mRecorder->startups; }
uint64_t BootRun::StartupFrame() const { return mRecorder->startupFrame; }

// The whole label must match, so labels with a varying tail need a prefix search in the test. A
// `from` past the end gives npos.
size_t BootRun::Find(const std::string& label, size_t from) const {
    for (size_t i = from; i < mRecorder->progress.size(); ++i)
        if (mRecorder->progress[i].label == label) return i;
    return std::string::npos;
}

// ---- Fixture ----

BootTest::BootTest() {
    WriteSettings("<settings><gameconfig channel=\"test\" version=\"" + std::string(APP_VERSION) + "\" server=\"" +
                  server.BaseUrl() + "\" gameid=\"com.skiff.test\" versioncode=\"7\"/></settings>");
    fs::create_directories(mPackage / "ResFiles");
    ServeConfig();
}

// The host goes first, while the server, the folders and the run context it works with still
// exist.
BootTest::~BootTest() { mRun.reset(); }

void BootTest::WriteSettings(const std::string& xml) { mPackage.Write("Setup/GameSetting.xml", xml); }

void BootTest::ServeConfig(const std::string& extra) {
    server.WriteFile(std::string(APP_VERSION) + "/config.txt", "GAMERESOURCES1@res/\nLogState@1\n" + extra);
}

void BootTest::ServeGameFile(const std::string& name, const std::string& bytes) {
    server.WriteFile(GAME_FOLDER + name, bytes);
    // Lines only accumulate: serving a name again replaces the file on the server but adds a
    // second line to the list. The host sees none of it until PublishLists.
    mGameList += ListLine(name, bytes);
}

void BootTest::ServeDataFile(const std::string& name, const std::string& bytes) {
    server.WriteFile(DATA_FOLDER + name, bytes);
    mDataList += ListLine(name, bytes);
}

// A list with no files is still written, as an empty file, so a test that serves only game files
// also has a data list to fetch.
void BootTest::PublishLists() {
    server.WriteFile(std::string(GAME_FOLDER) + "filever.txt", mGameList);
    server.WriteFile(std::string(DATA_FOLDER) + "configver.txt", mDataList);
}

void BootTest::PackFile(const std::string& name, const std::string& bytes) {
    mPackage.Write("ResFiles/" + name, bytes);
}

void BootTest::CacheFile(const std::string& name, const std::string& bytes) { mData.Write("cache/" + name, bytes); }

// Created on first use and then kept. After mRun.reset() the next call builds a new host over the
// same folders, which is how tests play a second start.
BootRun& BootTest::Run() {
    if (!mRun) mRun = std::make_unique<BootRun>(mPackage.Path(), mData.Path());
    return *mRun;
}

BootRun& BootTest::Start() {
    BootRun& run = Run();
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // a reference.
    EXPECT_TRUE(run.Launch());
    return run;
}

} // namespace skiff::host::testing
