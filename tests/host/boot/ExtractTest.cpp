// The worker thread and the first-run copy: the class-wide queue, the events of both jobs, their
// failures, and the extraction step of the boot with its marker.
#include "BootFixture.h"

#include "engine/io/Paths.h"
#include "engine/object/World.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "support/Harness.h"
#include "support/ZipBuilder.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

// Events as the worker delivers them, collected under a lock (they arrive on the worker thread).
struct EventLog {
    // Only events whose parameter is a float reach `fractions`: `any_cast` on a pointer gives null
    // for other types instead of throwing. So `names` can be longer than `fractions`, and their
    // indices don't match.
    void Add(const NotiData& data) {
        std::lock_guard lock(mutex);
        names.push_back(data.evName);
        if (const auto* value = std::any_cast<float>(&data.evParam)) fractions.push_back(*value);
    }
    // Polled from the test thread while the worker may be adding, hence the lock. Nothing clears
    // `names`, so an event once seen stays seen for the rest of the case.
    bool Has(std::string_view name) {
        std::lock_guard lock(mutex);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<float> fractions;
};

// Runs one worker component in a real world, with scratch folders as package and data. A job's
// events come back through `Receiver()` into `events`, and the case waits for them by name with
// `WaitFor`.
class WorkerTest : public ::testing::Test {
protected:
    WorkerTest() {
        fs::create_directories(package / "ResFiles");
        // The paths point at the scratch folders before the component that works with them is
        // created.
        engine::Paths::Configure(package.Path().string(), data.Path().string());
        worker = &harness.GetWorld().CreateObject("Main").AddComponent<ThreadGameMgr>();
    }
    ThreadSyncEvent Receiver() {
        return [this](const NotiData& data) { events.Add(data); };
    }
    bool WaitFor(std::string_view name) {
        // Returns at once if the event was already recorded, even by an earlier job, so a case
        // with several jobs must make sure that the name is still absent before it waits for a
        // later one.
        return harness.RunUntilReal([&] { return events.Has(name); }, 10);
    }

    // Its jobs left in the class-wide queue and the folders end with the case.
    test::RunContext context;
    // Declared before the harness, so destroyed after it: the folders still exist while the world
    // is torn down.
    test::ScratchFolder package, data;
    ::skiff::testing::Harness harness;
    // Owned by the world, not by the fixture. Null once a case has destroyed its object.
    ThreadGameMgr* worker = nullptr;
    EventLog events;
};

TEST_F(WorkerTest, CopiesPackedFilesWithTheirEndingsAndReportsEachListedFile) {
    package.Write("ResFiles/a.u3dres", "bundle");
    package.Write("ResFiles/b.bytes", "bytes");
    package.Write("ResFiles/c.txt", "text");
    package.Write("ResFiles/d.png", "not copied, still counted");
    package.Write("ResFiles/sub/e.txt", "in a subfolder: not listed");
    std::string destination = (data / "cache").string() + "/";
    worker->AddEvent(ThreadEvent{"ExtractStream", {std::string(), destination}}, Receiver());
    EXPECT_EQ(ThreadGameMgr::QueuedJobs(), 1u) << "a job added before the worker starts waits";
    ASSERT_TRUE(WaitFor(Notice::EXTRACT_FINISH));
    // Four files are listed directly in the folder, so each report adds 1/4. d.png takes its share
    // although it is not copied, and sub/e.txt takes none.
    EXPECT_EQ(events.fractions, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(events.names.back(), Notice::EXTRACT_FINISH);
    EXPECT_EQ(data.Read("cache/a.u3dres"), "bundle");
    EXPECT_EQ(data.Read("cache/b.bytes"), "bytes");
    EXPECT_EQ(data.Read("cache/c.txt"), "text");
    EXPECT_FALSE(fs::exists(data / "cache/d.png"));
    EXPECT_FALSE(fs::exists(data / "cache/sub"));
}

// With no file listed there is no progress to report, yet the destination folder must still be
// created.
TEST_F(WorkerTest, EmptyPackedFolderSendsOnlyTheFinish) {
    worker->AddEvent(ThreadEvent{"ExtractStream", {std::string(), (data / "cache").string() + "/"}}, Receiver());
    ASSERT_TRUE(WaitFor(Notice::EXTRACT_FINISH));
    EXPECT_EQ(events.names, std::vector<std::string>{"ExtractFinish"});
    EXPECT_TRUE(fs::is_directory(data / "cache"));
}

TEST_F(WorkerTest, UnzipsAnArchiveAndDropsJobsOfOtherNames) {
    // Queued ahead of the real job, so that job's finish also shows that the worker got past the
    // unknown name.
    worker->AddEvent(ThreadEvent{"Unknown", {}}, Receiver());
    // The folder entry "lua/" has no content but still counts as an entry with its own report.
    auto zip = test::BuildZip({{"lua/", ""}, {"lua/main.lua", "return 1"}, {"res/x.txt", "x"}});
    worker->AddEvent(ThreadEvent{"ExtractFile", {zip, (data / "out").string() + "/"}}, Receiver());
    ASSERT_TRUE(WaitFor(Notice::EXTRACT_FINISH));
    EXPECT_EQ(events.names.size(), 4u) << "three entries and the finish; the unknown job sent nothing";
    EXPECT_EQ(data.Read("out/lua/main.lua"), "return 1");
    EXPECT_EQ(data.Read("out/res/x.txt"), "x");
    EXPECT_EQ(ThreadGameMgr::QueuedJobs(), 0u);
}

TEST_F(WorkerTest, FailingJobIsLoggedAndSendsNoFinishButTheWorkerGoesOn) {
    engine::LogCapture log;
    // Three bytes that form no archive: the job fails on its content, while the next one fails on
    // its missing parameter.
    worker->AddEvent(ThreadEvent{"ExtractFile", {std::vector<uint8_t>{'n', 'o', 't'}, (data / "x").string() + "/"}},
                     Receiver());
    worker->AddEvent(ThreadEvent{"ExtractStream", {std::string()}}, Receiver()); // no destination
    // Waits on the log rather than on an event, because the event log's `Has` cannot tell one
    // failure from two. Both jobs must have failed before the absence of a finish means anything.
    ASSERT_TRUE(harness.RunUntilReal([&] { return log.Count("failed") >= 2; }, 10));
    EXPECT_FALSE(events.Has(Notice::EXTRACT_FINISH));
    EXPECT_TRUE(events.Has(ThreadGameMgr::EXTRACT_FAILED));
    for (const auto& line : log.Lines()) {
        if (line.message.find("failed") != std::string::npos) {
            EXPECT_EQ(line.level, engine::LogLevel::Error);
        }
    }

    // No finish has been recorded up to here, as checked above, so the one awaited now can only
    // come from this job.
    worker->AddEvent(ThreadEvent{"ExtractStream", {std::string(), (data / "cache").string() + "/"}}, Receiver());
    EXPECT_TRUE(WaitFor(Notice::EXTRACT_FINISH)) << "a failed job does not stop the worker";
}

TEST_F(WorkerTest, ClosingDuringALongExtractionEndsItPromptlyWithOnlyCompleteFilesAndNoEvent) {
    // Each job has one small file, then much more; the receiver holds the worker at the first progress
    // report until the close has begun, so the close always lands in the middle of the job.
    const std::string big(1 << 20, 'x');
    // The small file leads the archive, and its name sorts before the "b" files of the folder
    // copy. It is the one file that must be complete when the close comes.
    std::vector<test::ZipBuilderEntry> entries{{"a.txt", "first"}};
    for (int i = 0; i < 16; ++i) {
        std::string name = "b" + std::to_string(i) + ".bytes";
        package.Write("ResFiles/" + name, big);
        entries.push_back({name, big, false});
    }
    package.Write("ResFiles/a.txt", "first");
    struct Job {
        const char* name;
        ThreadEvent event;
    };
    const std::vector<Job> jobs = {
        {"ExtractStream", ThreadEvent{"ExtractStream", {std::string(), (data / "stream").string() + "/"}}},
        {"ExtractFile", ThreadEvent{"ExtractFile", {test::BuildZip(entries), (data / "unzip").string() + "/"}}},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.name);
        // Jobs go to whichever worker takes them, so one worker at a time: the fixture's, then a new one.
        if (worker == nullptr) worker = &harness.GetWorld().CreateObject(job.name).AddComponent<ThreadGameMgr>();
        ThreadGameMgr* closing = worker;
        std::atomic<bool> reported{false};
        // Runs on the worker thread. `closing` is captured by value because `worker` is reset
        // below, while `reported` is a local of this round, so the worker must be done with it
        // before the round ends.
        closing->AddEvent(job.event, [&, closing](const NotiData& data) {
            events.Add(data);
            // `exchange` returns the earlier value, so only the first report goes on to hold the
            // worker; later ones return here.
            if (reported.exchange(true)) return;
            // Bounded at 60,000 sleeps of 1 ms, about a minute, so a stop request that never comes
            // fails the case instead of hanging it.
            for (int i = 0; i < 60'000 && !closing->StopRequested(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        ASSERT_TRUE(harness.RunUntilReal([&] { return reported.load(); }, 30));
        const auto start = std::chrono::steady_clock::now();
        harness.GetWorld().DestroyImmediate(closing->GetScreenObject());
        // Makes the next round create its own worker instead of using the destroyed one.
        worker = nullptr;
        // Far above one piece's work on a loaded machine, far below the job's.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        // `events` is shared by both rounds, so the second round would also catch a late event
        // from the first.
        EXPECT_FALSE(events.Has(Notice::EXTRACT_FINISH));
        EXPECT_FALSE(events.Has(ThreadGameMgr::EXTRACT_FAILED));
        const fs::path folder = data / (job.event.Key == "ExtractFile" ? "unzip" : "stream");
        EXPECT_EQ(data.Read(fs::relative(folder / "a.txt", data.Path()).string()), "first");
        // How many of the big files were written is left open. Any that is there must have its
        // full 1,048,576 bytes, and no ".part" file may remain.
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
            if (entry.path().filename() != "a.txt") {
                EXPECT_EQ(fs::file_size(entry.path()), big.size()) << entry.path();
            }
        }
    }
    // An interrupted job is not put back: a later worker would otherwise take it from the
    // class-wide queue.
    EXPECT_EQ(ThreadGameMgr::QueuedJobs(), 0u);
}

// ---- The boot's extraction step ----

TEST_F(BootTest, FirstRunCopiesThePackageAndWritesTheMarker) {
    PackFile("a.u3dres", "A");
    PackFile("b.txt", "B");
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    // The positions found here index both `Progress()` and `Labels()`.
    size_t first = run.Find("Extracting files");
    size_t finish = run.Find("Extract finish");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(finish, std::string::npos);
    EXPECT_FLOAT_EQ(run.Progress()[first].progress, 0);
    EXPECT_FLOAT_EQ(run.Progress()[finish].progress, 1);
    float last = 0;
    // From the first extraction report up to the finish no other step may report, and the progress
    // may repeat a value but not fall.
    for (size_t i = first; i < finish; ++i) {
        EXPECT_EQ(run.Progress()[i].label, "Extracting files");
        EXPECT_GE(run.Progress()[i].progress, last);
        last = run.Progress()[i].progress;
    }
    EXPECT_EQ(run.Labels()[finish + 1], "Check game version");
    EXPECT_EQ(ReadCache("a.u3dres"), "A");
    // The marker is the "Version" setting holding the app's version; the next case sets it by hand
    // to skip the copy.
    EXPECT_EQ(GameConst::Settings()->GetString("Version"), APP_VERSION);
    EXPECT_TRUE(log.Contains("Extract zip file finish."));
}

TEST_F(BootTest, MarkerOfThisVersionSkipsTheCopy) {
    PackFile("a.u3dres", "A");
    PublishLists();
    // `Run()` rather than `Start()`: the marker has to be in the settings before `Launch()`.
    BootRun& run = Run();
    GameConst::Settings()->SetString("Version", APP_VERSION);
    ASSERT_TRUE(run.Launch());
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(run.Find("Extracting files"), std::string::npos);
    EXPECT_EQ(run.Labels()[run.Find("Loading config file", 1) + 1], "Check game version");
    EXPECT_FALSE(fs::exists(CachePath() / "a.u3dres"));
}

TEST_F(BootTest, PackedVersionListsBecomeTheCachedLists) {
    // The package holds the bundle and its list, so the first check downloads nothing.
    ServeGameFile("ui.u3dres", "ui bundle");
    PublishLists();
    // The same bytes as on the server, packed with the server's own list, so the copied file and
    // the cached list agree with what the check compares against.
    PackFile("ui.u3dres", "ui bundle");
    PackFile("filever.txt", GameListText());
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "ui.u3dres"), 0u);
}

TEST_F(BootTest, PackageWithoutAResourceFolderIsAnEmptySnapshot) {
    // The step still has to run to its end without the folder: it reports the finish and writes
    // the marker, and the bundle then comes from the server.
    fs::remove_all(mPackage / "ResFiles");
    ServeGameFile("a.u3dres", "A");
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_NE(run.Find("Extract finish"), std::string::npos);
    EXPECT_EQ(ReadCache("a.u3dres"), "A");
    EXPECT_EQ(GameConst::Settings()->GetString("Version"), APP_VERSION);
    // Exactly one line: the missing folder is logged, but not repeatedly.
    EXPECT_EQ(log.Count("has no ResFiles/ folder"), 1u);
}

} // namespace
} // namespace skiff::host::testing
