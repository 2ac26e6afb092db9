// The version check through the launched host: what is fetched, the progress labels, retries and stops,
// the commit points, server faults, bad version lists, repair and restart.
#include "BootFixture.h"

#include "engine/io/WebRequest.h"
#include "engine/object/World.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/CacheJournal.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/DepthGameMgr.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(BootTest, NothingChangedSendsNoDownloadAndKeepsTheCachedLists) {
    ServeGameFile("a.u3dres", "bundle a");
    ServeGameFile("b.u3dres", "bundle b");
    ServeDataFile("t.txt", "table");
    PublishLists();
    CacheFile("a.u3dres", "bundle a");
    CacheFile("b.u3dres", "bundle b");
    CacheFile("t.txt", "table");
    // Decodes like the remote lists, but a rewrite would show.
    CacheFile("filever.txt", GameListText() + "\n");
    CacheFile("configver.txt", DataListText() + "\n");
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    size_t check = run.Find("Check game version");
    ASSERT_NE(check, std::string::npos);
    std::vector<std::string> labels = run.Labels();
    // Compares everything from the version check to the end, so an "Update file" or failure label
    // anywhere in between would break the match. Labels from before the check are left out.
    EXPECT_EQ(std::vector<std::string>(labels.begin() + static_cast<long>(check), labels.end()),
              (std::vector<std::string>{"Check game version", "Check config version", "Update complete"}));
    EXPECT_EQ(Requests(GamePath("a.u3dres")) + Requests(GamePath("b.u3dres")) + Requests(DataPath("t.txt")), 0u);
    EXPECT_EQ(ReadCache("filever.txt"), GameListText() + "\n");
    EXPECT_EQ(ReadCache("configver.txt"), DataListText() + "\n");
}

// 3072 + 1024 bytes make 4096, hence the "4KB" total in the labels and in the log.
TEST_F(BootTest, TwoChangedFilesShowTheirKilobytesAndCommitTheList) {
    ServeGameFile("a.u3dres", Bytes(3072, 'a'));
    ServeGameFile("b.u3dres", Bytes(1024, 'b'));
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    std::vector<ProgressRecord> updates;
    for (const auto& record : run.Progress())
        if (record.label.rfind("Update file: ", 0) == 0) updates.push_back(record);
    // How many records lie between the first and the last depends on how the transfers fall into
    // frames, so only the two ends are pinned and the middle must merely never go back.
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates.front().label, "Update file: 0KB/4KB  ");
    EXPECT_FLOAT_EQ(updates.front().progress, 0);
    EXPECT_EQ(updates.back().label, "Update file: 4KB/4KB  ");
    EXPECT_FLOAT_EQ(updates.back().progress, 1);
    for (size_t i = 1; i < updates.size(); ++i) EXPECT_GE(updates[i].progress, updates[i - 1].progress);
    EXPECT_EQ(run.Labels().back(), "Update complete");
    EXPECT_EQ(ReadCache("filever.txt"), GameListText());
    EXPECT_EQ(ReadCache("a.u3dres"), Bytes(3072, 'a'));
    EXPECT_TRUE(log.Contains("Total Download Bytes: 4 KB..."));
    EXPECT_TRUE(log.Contains("Update file: " + server.Url(GamePath("a.u3dres")) + "?r="));
}

// The first request for a.u3dres gets a 500. The retry must come after the delay, and only for
// that file: a is requested twice, b once.
TEST_F(BootTest, GameFileFailingOnceIsRetriedAfterTwoSecondsAndCountedOnce) {
    ServeGameFile("a.u3dres", Bytes(3072, 'a'));
    ServeGameFile("b.u3dres", Bytes(1024, 'b'));
    PublishLists();
    server.FailNext(GamePath("a.u3dres"), 1, 500);
    BootRun& run = Start();
    double retried = -1;
    ASSERT_TRUE(run.RunUntil([&] {
        // Notes the game time of the first check that sees the second request. Checks run once per
        // frame, so this is close to the moment the retry was sent.
        if (retried < 0 && Requests(GamePath("a.u3dres")) == 2) retried = run.GameTime();
        return run.Startups() == 1;
    }));
    size_t failed = run.Find("Failed to update: a.u3dres");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_FLOAT_EQ(run.Progress()[failed].progress, 0);
    EXPECT_GE(retried - run.Progress()[failed].time, 2.0);
    // Two seconds are the delay itself; the third leaves about 30 frames for the request to reach
    // the server and be noticed.
    EXPECT_LT(retried - run.Progress()[failed].time, 3.0);
    EXPECT_EQ(Requests(GamePath("a.u3dres")), 2u);
    EXPECT_EQ(Requests(GamePath("b.u3dres")), 1u);
    // Counting the 3 KB of a.u3dres twice would give 7 KB of 4 KB, a progress above 1.
    for (const auto& record : run.Progress()) EXPECT_LE(record.progress, 1.0f) << record.label;
    EXPECT_EQ(run.Find("Update file: 5KB/4KB  "), std::string::npos);
    EXPECT_NE(run.Find("Update file: 4KB/4KB  "), std::string::npos);
    EXPECT_TRUE(log.Contains("Failed to load '" + server.Url(GamePath("a.u3dres")) + "?r="));
}

// A failing data file ends the boot, where a failing game file is retried. The game list is
// committed before the data files are handled, so it stays, while the old data list must remain to
// show that the data is not current.
TEST_F(BootTest, DataFileFailingStopsTheBootAfterTheGameListWasCommitted) {
    ServeGameFile("a.u3dres", "bundle");
    ServeDataFile("t.txt", "rows");
    PublishLists();
    // The hash differs from that of the served file, so t.txt counts as changed and has to be
    // fetched.
    CacheFile("configver.txt", "t.txt|0123456789abcdef0123456789abcdef|4\n");
    // The fault has no limit on its uses, so every request for the file would fail and a retry
    // would raise the count above 1.
    server.SetFault(DataPath("t.txt"), test::Fault::Status(404));
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Find("Failed to update: t.txt") != std::string::npos; }));
    // Gives a retry or a restart of the check ample game time to appear before the counts are
    // read.
    run.RunFor(10);
    EXPECT_EQ(run.Startups(), 0);
    EXPECT_EQ(run.Labels().back(), "Failed to update: t.txt");
    EXPECT_EQ(Requests(DataPath("t.txt")), 1u) << "no retry";
    EXPECT_EQ(ReadCache("filever.txt"), GameListText());
    EXPECT_EQ(ReadCache("configver.txt"), "t.txt|0123456789abcdef0123456789abcdef|4\n");
    EXPECT_FALSE(fs::exists(CachePath() / "t.txt"));
    EXPECT_TRUE(log.Contains("', update stop.\n"));
}

// A failure of either list starts again from the game list. First pass: the game list fails.
// Second: the game list arrives and the data list fails. Third: both arrive. That makes three
// requests for the game list and two for the data list.
TEST_F(BootTest, FailedListFetchesStartTheWholeCheckAgainAfterThreeSeconds) {
    ServeGameFile("a.u3dres", "bundle");
    PublishLists();
    server.FailNext(GamePath("filever.txt"), 1, 500);
    server.FailNext(DataPath("configver.txt"), 1, 500);
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(Requests(GamePath("filever.txt")), 3u) << "the data list's failure fetches the game list again";
    EXPECT_EQ(Requests(DataPath("configver.txt")), 2u);
    size_t game = std::string::npos, data = std::string::npos;
    // These labels go on after the colon, so Find, which wants the whole label, cannot be used.
    // Only the first record of each kind is kept.
    for (size_t i = 0; i < run.Progress().size(); ++i) {
        const std::string& label = run.Progress()[i].label;
        if (label.rfind("Failed to check game version:", 0) == 0 && game == std::string::npos) game = i;
        if (label.rfind("Failed to check config version:", 0) == 0 && data == std::string::npos) data = i;
    }
    ASSERT_NE(game, std::string::npos);
    ASSERT_NE(data, std::string::npos);
    EXPECT_FLOAT_EQ(run.Progress()[game].progress, 0);
    // The search starts at the failure, so it finds the check that followed it and not the one
    // that failed.
    size_t nextCheck = run.Find("Check game version", game);
    ASSERT_NE(nextCheck, std::string::npos);
    EXPECT_GE(run.Progress()[nextCheck].time - run.Progress()[game].time, 3.0);
    EXPECT_TRUE(log.Contains("Failed to load version file: "));
    EXPECT_TRUE(log.Contains("Failed to load data version file: "));
}

TEST_F(BootTest, ServerFaultsOnAFileAreRetriedAndNeverReachTheCachedFile) {
    // The stall cases need a short stall time-out; a transfer that stalls that long by accident under
    // load is only one more retry here.
    engine::WebRequest::SetDefaultTimeouts(std::chrono::seconds(10), std::chrono::milliseconds(1500));
    const std::string fresh = Bytes(64 * 1024, 'n');
    ServeGameFile("big.u3dres", fresh);
    PublishLists();
    struct Case {
        const char* what;
        test::Fault fault;
    };
    // A connection reset on a reused connection is retried by the web client once on its own, so the
    // reset hits twice to reach the boot.
    const Case cases[] = {
        {"reset", test::Fault::Drop().Times(2)},
        {"stall", test::Fault::Stall().Times(1)},
        {"stall halfway", test::Fault::StallHalfway().Times(1)},
        {"short body", test::Fault::CutShort().Times(1)},
        {"wrong length", test::Fault::WrongLength().Times(1)},
        {"404", test::Fault::Status(404).Times(1)},
        {"500", test::Fault::Status(500).Times(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRun.reset();
        fs::remove_all(CachePath());
        // An older file under the final name makes it visible if a failed download overwrites it.
        CacheFile("big.u3dres", "old content");
        server.ClearRequests();
        server.SetFault(GamePath("big.u3dres"), c.fault);
        BootRun& run = Start();
        // Returns right after the failure is recorded. The retry is two seconds of game time away,
        // so the checks that follow see the cache as the failed download left it.
        ASSERT_TRUE(run.RunUntil([&] { return run.Find("Failed to update: big.u3dres") != std::string::npos; }));
        EXPECT_EQ(ReadCache("big.u3dres"), "old content") << "a failed download leaves the cached file alone";
        EXPECT_FALSE(fs::exists(CachePath() / "filever.txt"));
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        EXPECT_EQ(ReadCache("big.u3dres"), fresh);
        // At least two and not exactly two, because the web client's own second try in the reset
        // case adds a request.
        EXPECT_GE(Requests(GamePath("big.u3dres")), 2u);
        EXPECT_EQ(run.Labels().back(), "Update complete");
        // After a completed boot no temporary download may be left in the cache folder.
        for (const auto& entry : fs::directory_iterator(CachePath()))
            EXPECT_EQ(entry.path().string().find(".download"), std::string::npos) << entry.path();
    }
}

TEST_F(BootTest, BodyThatDoesNotMatchItsListedHashIsRetriedNotKept) {
    // As long as the promise, so the length check passes and the digest is what refuses it.
    server.WriteFile(GamePath("a.u3dres"), "WHAT THE LIST PROMISES");
    // The line carries the MD5 and size of the lower-case text. Both texts are 22 bytes long.
    server.WriteFile(GamePath("filever.txt"), ListLine("a.u3dres", "what the list promises"));
    server.WriteFile(DataPath("configver.txt"), "");
    BootRun& run = Start();
    // The second request proves that the first body was refused. The wrong body is still being
    // served, so neither the file nor the list may be in the cache yet.
    ASSERT_TRUE(run.RunUntil([&] { return Requests(GamePath("a.u3dres")) >= 2; }));
    EXPECT_FALSE(fs::exists(CachePath() / "a.u3dres"));
    EXPECT_FALSE(fs::exists(CachePath() / "filever.txt"));
    EXPECT_TRUE(log.Contains("is not the listed"));
    // From here on a retry gets the promised bytes, and the same host finishes its boot.
    server.WriteFile(GamePath("a.u3dres"), "what the list promises");
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(ReadCache("a.u3dres"), "what the list promises");
}

// A repeated name or an unreadable size stops the boot. Missing sizes, CR LF endings and
// upper-case hashes are accepted, and lines with unusable names are passed over while the good
// line after them is still fetched.
TEST_F(BootTest, BadVersionListsTakeTheirDocumentedPath) {
    // Eleven bytes long, which is the size written in the hand-made lines below.
    const std::string good = "good bundle";
    server.WriteFile(GamePath("good.u3dres"), good);
    server.WriteFile(DataPath("configver.txt"), "");
    const std::string goodLine = ListLine("good.u3dres", good);
    const std::string md5 = Md5(good);
    std::string upper = md5;
    // toupper is undefined for negative values other than EOF, and char may be signed, hence the
    // cast.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        std::string list;
        bool starts; // otherwise the boot stops at the list
    };
    const Case cases[] = {
        {"repeated name", goodLine + goodLine, false},
        {"bad size", "good.u3dres|" + md5 + "|eleven\n", false},
        {"two fields", "good.u3dres|" + md5 + "\n", true},
        {"CR LF endings", "good.u3dres|" + md5 + "|11\r\n", true},
        {"upper-case hash", "good.u3dres|" + upper + "|11\n", true},
        {"traversal", "../../escape.u3dres|" + md5 + "|11\n/abs.u3dres|" + md5 + "|11\n" + goodLine, true},
        {"10 MB line", std::string(10 * 1024 * 1024, 'n') + "|" + md5 + "|11\n" + goodLine, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRun.reset();
        fs::remove_all(CachePath());
        server.ClearRequests();
        server.WriteFile(GamePath("filever.txt"), c.list);
        BootRun& run = Start();
        if (c.starts) {
            ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
            EXPECT_EQ(ReadCache("good.u3dres"), good);
            // The list is stored byte for byte as served, with its odd endings and the lines that
            // were passed over.
            EXPECT_EQ(ReadCache("filever.txt"), c.list);
        } else {
            ASSERT_TRUE(run.RunUntil([&] { return log.Contains("Boot stopped"); }));
            run.RunFor(5);
            EXPECT_EQ(run.Startups(), 0);
            EXPECT_EQ(Requests(GamePath("good.u3dres")), 0u);
        }
        // Takes the four expected paths from the total, so a request for any other path, whatever
        // form a bad name took on the way, leaves a remainder.
        EXPECT_EQ(server.TotalRequests() - Requests(GamePath("good.u3dres")) - Requests(GamePath("filever.txt")) -
                      Requests(DataPath("configver.txt")) - Requests(std::string(APP_VERSION) + "/config.txt"),
                  0u)
            << "no refused name is ever requested";
        // From the cache folder, "../../" leads to the parent of the data folder. The next line
        // covers a path that climbs only one level.
        EXPECT_FALSE(fs::exists(mData.Path().parent_path() / "escape.u3dres"));
        EXPECT_FALSE(fs::exists(mData / "escape.u3dres"));
        EXPECT_FALSE(fs::exists("/abs.u3dres"));
    }
}

TEST_F(BootTest, ParallelRequestsRunAheadButFilesArePlacedInListOrder) {
    // The first file stalls halfway until the server drops every connection; nothing here waits on a
    // time-out, so a slow machine only makes it slower.
    server.SetStallLimit(std::chrono::seconds(60));
    // Each file gets its own pattern, from 'a' to 'l', so bytes saved under the wrong name would
    // be noticed.
    for (int i = 0; i < 12; ++i) ServeGameFile("f" + std::to_string(i) + ".u3dres", Bytes(8192, char('a' + i)));
    PublishLists();
    // Requests for the eleven files after the first; f0 is checked on its own.
    auto others = [&] {
        size_t count = 0;
        for (int i = 1; i < 12; ++i) count += Requests(GamePath("f" + std::to_string(i) + ".u3dres"));
        return count;
    };
    struct Case {
        int parallel;
        size_t requestedDuringStall; // files after the first one requested while it stalls
    };
    // Eight at once: the others finish while the first stalls and wait, verified, for it.
    for (const Case c : {Case{1, 0}, Case{8, 11}}) {
        SCOPED_TRACE(c.parallel);
        mRun.reset();
        fs::remove_all(CachePath());
        server.ClearRequests();
        ServeConfig("GameVersion@1\nParallelDownloads@" + std::to_string(c.parallel) + "\n");
        server.SetFault(GamePath("f0.u3dres"), test::Fault::StallHalfway().Times(1));
        BootRun& run = Start();
        // Every other file asked for has arrived whole and waits under its temporary name.
        auto waiting = [&] {
            size_t count = 0;
            for (int i = 1; i < 12; ++i) {
                std::error_code error;
                // The overload with an error code reports a missing file instead of throwing, so
                // files not there yet simply do not count.
                auto size = fs::file_size(CachePath() / ("f" + std::to_string(i) + ".u3dres.download.part"), error);
                count += !error && size == 8192;
            }
            return count;
        };
        // Three things must hold together: the first file was asked for once, the expected number
        // of others were requested, and all of those have arrived whole.
        ASSERT_TRUE(run.RunUntil([&] {
            return Requests(GamePath("f0.u3dres")) == 1 && others() == c.requestedDuringStall &&
                   waiting() == c.requestedDuringStall;
        }));
        run.RunUntil([] { return false; }, 0.5); // room for a request that should not start
        EXPECT_EQ(others(), c.requestedDuringStall);
        for (int i = 0; i < 12; ++i)
            EXPECT_FALSE(fs::exists(CachePath() / ("f" + std::to_string(i) + ".u3dres"))) << "nothing passes the first";

        // Dropping the connections ends the stall at once, so the first file fails without waiting
        // for a time-out. Service resumes as soon as the failure is recorded, in time for the
        // retry.
        ASSERT_TRUE(server.SetRefusing(true).Ok());
        ASSERT_TRUE(run.RunUntil([&] { return run.Find("Failed to update: f0.u3dres") != std::string::npos; }));
        ASSERT_TRUE(server.SetRefusing(false).Ok());
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(ReadCache("f" + std::to_string(i) + ".u3dres"), Bytes(8192, char('a' + i)));
            // Only the stalled file is fetched again. Files that had arrived and waited behind it
            // are placed from their temporary copies.
            EXPECT_EQ(Requests(GamePath("f" + std::to_string(i) + ".u3dres")), i == 0 ? 2u : 1u);
        }
        EXPECT_EQ(ReadCache("filever.txt"), GameListText());
        EXPECT_EQ(run.Labels().back(), "Update complete");
    }
}

TEST_F(BootTest, LongListsAreComparedAcrossFramesWithTheSameDecisions) {
    // Long enough to be compared on a thread of its own; the other word size's script bundles are
    // skipped, the cached current file is vouched for, the changed one is fetched.
    std::string list;
    for (int i = 0; i < 12000; ++i) list += "lua32_" + std::to_string(i) + ".u3dres|" + Md5("x") + "|1\n";
    // The two lines that matter come last, so they are reached only after all 12000 skipped ones.
    list += ListLine("current.u3dres", "current") + ListLine("changed.u3dres", "new");
    server.WriteFile(GamePath("current.u3dres"), "current");
    server.WriteFile(GamePath("changed.u3dres"), "new");
    server.WriteFile(GamePath("filever.txt"), list);
    server.WriteFile(DataPath("configver.txt"), "");
    CacheFile("current.u3dres", "current");
    CacheFile("changed.u3dres", "old");
    // The cached list agrees with the served one on current.u3dres and differs on changed.u3dres,
    // so exactly one download is due.
    CacheFile("filever.txt", ListLine("current.u3dres", "current") + ListLine("changed.u3dres", "old"));
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(Requests(GamePath("current.u3dres")), 0u);
    EXPECT_EQ(Requests(GamePath("changed.u3dres")), 1u);
    EXPECT_EQ(Requests(GamePath("lua32_0.u3dres")), 0u);
    EXPECT_EQ(ReadCache("changed.u3dres"), "new");
    // The served list is committed whole, including the lines for bundles that were skipped.
    EXPECT_EQ(ReadCache("filever.txt"), list);
}

TEST_F(BootTest, UnchangedListsOverASettledCacheGiveTheSameBootEveryTime) {
    ServeConfig("GameVersion@1\nAddAsset@1\n");
    ServeGameFile("a.u3dres", "bundle a");
    ServeGameFile("sub/b.u3dres", "bundle b");
    // Listed but never put in the cache. With AddAsset on, the boot holds this file back, so its
    // absence must not cause a request.
    ServeGameFile("ui_addast_1.u3dres", "later");
    ServeDataFile("t.txt", "table");
    PublishLists();
    CacheFile("a.u3dres", "bundle a");
    CacheFile("sub/b.u3dres", "bundle b");
    CacheFile("t.txt", "table");
    CacheFile("filever.txt", GameListText());
    CacheFile("configver.txt", DataListText());
    // As a cache folder is between two boots: long settled, so what a boot learns of it can be kept.
    auto settle = [&] {
        // utimensat takes the access time first and the modification time second; both are set one
        // hour back.
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, CachePath().c_str(), times, 0), 0);
    };
    settle();
    // The first boot surveys the folder; the later ones find what it recorded.
    for (int boot = 0; boot < 3; ++boot) {
        SCOPED_TRACE(boot);
        mRun.reset();
        server.ClearRequests();
        BootRun& run = Start();
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        EXPECT_EQ(Requests(GamePath("a.u3dres")) + Requests(GamePath("sub/b.u3dres")) +
                      Requests(GamePath("ui_addast_1.u3dres")) + Requests(DataPath("t.txt")),
                  0u);
        EXPECT_NE(run.Find("Update complete"), std::string::npos);
        // The flags must come out the same whether the boot surveyed the folder or used the record
        // of an earlier boot, and they must include the file in the subfolder.
        const FlaggedBundles& flags = AppFacade::Instance().GetManager<AssetGameMgr>()->Cache().FlaggedBundles();
        EXPECT_TRUE(flags.Contains("a.u3dres"));
        EXPECT_TRUE(flags.Contains("sub/b.u3dres"));
        EXPECT_FALSE(flags.Contains("ui_addast_1.u3dres")) << "held back, so never considered";
        EXPECT_EQ(ReadCache("filever.txt"), GameListText());
    }
    // The index lies beside the cache folder, not in it: the list name and ".index" are appended
    // to the folder's own path.
    EXPECT_TRUE(fs::exists(CachePath().string() + ".filever.txt.index"));

    // A cached file lost between boots, in the folder and in a subfolder, is fetched again.
    for (const char* name : {"a.u3dres", "sub/b.u3dres"}) {
        SCOPED_TRACE(name);
        fs::remove(CachePath() / name);
        // Removing a file changes the time of its folder, so the cache folder is made to look
        // settled again before the next boot.
        settle();
        mRun.reset();
        server.ClearRequests();
        BootRun& run = Start();
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        EXPECT_EQ(Requests(GamePath(name)), 1u);
        // The string_view makes this a comparison of text; two char pointers would be compared by
        // address.
        EXPECT_EQ(ReadCache(name), std::string_view(name) == "a.u3dres" ? "bundle a" : "bundle b");
        settle();
    }
}

// A boot that downloads leaves indexes the next boot believes at once, and a file lost right after it is
// still fetched again.
TEST_F(BootTest, DownloadsLeaveAnIndexTheNextBootBelievesAndLossesAfterItAreStillSeen) {
    ServeGameFile("a.u3dres", "bundle a");
    ServeGameFile("b.u3dres", "bundle b");
    ServeDataFile("t.txt", "table");
    PublishLists();
    // The first boot has not made the cache folder yet, and the probe for a journal on the next
    // line needs one to watch.
    fs::create_directories(CachePath());
    if (!CacheJournal::Start(CachePath().string() + "/").Watching()) GTEST_SKIP() << "no journal on this file system";
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    for (const char* list : {"filever.txt", "configver.txt"}) {
        SCOPED_TRACE(list);
        // The index is opened against the identity of the list file as it is now on disk, so the
        // list must exist before its index can be judged.
        std::optional<FileIdentity> identity = IdentityOfPath((CachePath() / list).string());
        ASSERT_TRUE(identity.has_value());
        EXPECT_TRUE(CacheIndex::OpenSaved(CachePath().string() + "/", list, *identity).Trusted());
    }

    // The file goes while the first host is still alive, so the loss comes after the index was
    // written but before that host shuts down.
    fs::remove(CachePath() / "a.u3dres");
    mRun.reset();
    server.ClearRequests();
    // A new name is needed: the reset destroyed the host that `run` refers to.
    BootRun& again = Start();
    ASSERT_TRUE(again.RunUntil([&] { return again.Startups() == 1; }));
    EXPECT_EQ(Requests(GamePath("a.u3dres")), 1u);
    // Only the lost file costs a request; the other two are taken from the cache.
    EXPECT_EQ(Requests(GamePath("b.u3dres")) + Requests(DataPath("t.txt")), 0u);
    EXPECT_EQ(ReadCache("a.u3dres"), "bundle a");
}

// ---- Repair and restart ----

engine::Routine CountRestart(int* restarts) {
    // The counter belongs to the caller and has to outlive the routine.
    ++*restarts;
    // The co_await is what makes this function a coroutine, and it makes the restart last into
    // another frame.
    co_await engine::NextFrame{};
}

TEST_F(BootTest, RepairVerifiesEveryCachedFileAndFetchesOnlyTheDamagedOne) {
    ServeGameFile("a.u3dres", Bytes(2000, 'a'));
    ServeGameFile("b.u3dres", Bytes(2000, 'b'));
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    // The damage is done after the first boot finished, and the cached list is left as it was, so
    // only reading the file's bytes can reveal it.
    CacheFile("b.u3dres", "damaged"); // the cached list still vouches for it
    run.Boot()->RepairGame();
    // The same recorder keeps counting through the repair, so the boot that follows it brings the
    // second "Startup".
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 2; }));
    // The request counts still include the first boot: a.u3dres stays at its one download because
    // its bytes were verified, and b.u3dres gets one more.
    EXPECT_EQ(Requests(GamePath("a.u3dres")), 1u);
    EXPECT_EQ(Requests(GamePath("b.u3dres")), 2u);
    EXPECT_EQ(ReadCache("b.u3dres"), Bytes(2000, 'b'));
    EXPECT_EQ(ReadCache("filever.txt"), GameListText());
    EXPECT_TRUE(log.Contains("Repair Game..."));
}

TEST_F(BootTest, RestartKeepsOneOfEachManagerAndSendsStartupAgain) {
    ServeConfig(""); // packaged-resources mode: no lists are ever cached
    int luaRestarts = 0;
    MainGameMgr::Links().restartLua = [&] { return CountRestart(&luaRestarts); };
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    AppFacade& facade = AppFacade::Instance();
    MainGameMgr* boot = run.Boot();
    engine::ScreenObject* main = facade.MainObject();
    // A Ref and not a plain pointer: it turns empty when its object is destroyed, which is how the
    // test later sees that the old scene is gone.
    engine::Ref<engine::Transform> oldRoot(facade.GetManager<DepthGameMgr>()->UIRoot());

    boot->ExitGame();
    // Taken after ExitGame, so the next record to arrive belongs to the new run of the boot.
    size_t before = run.Progress().size();
    // Stops at the first new record, while the boot is still under way and its preload screen is
    // up. Waiting for the second "Startup" would be too late for the checks that follow.
    ASSERT_TRUE(run.RunUntil([&] { return run.Progress().size() > before; }));
    engine::World& world = run.App().GetWorld();
    engine::ScreenObject* preload = world.Find("PreloadView(Clone)");
    ASSERT_NE(preload, nullptr) << "a new preload screen is up while the boot runs again";
    // The UI root is asked for again, because the one noted before the restart went away with the
    // old scene.
    DepthGameMgr* depth = facade.GetManager<DepthGameMgr>();
    ASSERT_NE(depth->UIRoot(), nullptr);
    EXPECT_EQ(preload->Parent(), &depth->UIRoot()->GetScreenObject());
    EXPECT_FALSE(oldRoot) << "the first scene was loaded again";
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 2; }));

    // The main object and the boot manager are the very same objects as before, and each manager
    // exists once on it: a restart that added components again would show a count of 2.
    EXPECT_EQ(facade.MainObject(), main);
    EXPECT_EQ(run.Boot(), boot);
    EXPECT_EQ(main->GetComponents<MainGameMgr>().size(), 1u);
    EXPECT_EQ(main->GetComponents<ThreadGameMgr>().size(), 1u);
    EXPECT_EQ(main->GetComponents<DepthGameMgr>().size(), 1u);
    EXPECT_EQ(luaRestarts, 1);
    // One fetch for the first boot and one for the restart: the configuration is read anew each
    // time.
    EXPECT_EQ(Requests(std::string(APP_VERSION) + "/config.txt"), 2u);
    EXPECT_TRUE(log.Contains("Exit Game..."));

    // A repair with no cached lists has nothing to delete and restarts all the same.
    run.Boot()->RepairGame();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 3; }));
    EXPECT_EQ(main->GetComponents<MainGameMgr>().size(), 1u);
}

} // namespace
} // namespace skiff::host::testing
