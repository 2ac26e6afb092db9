// What the update does with hostile or broken servers and file systems: bodies that do not fit their
// list, bodies that never end or trickle, names the file system cannot hold, a full disk, the
// temporary files and lost commit points an interrupted run leaves, and credentials in logged URLs.
#include "BootFixture.h"

#include "engine/io/WebRequest.h"
#include "host/boot/BootLog.h"
#include "host/core/GameConst.h"

#include <filesystem>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

// Each case breaks only the first answer. The boot must report the failure, ask again and end with
// the right bytes, which makes two requests for the file.
TEST_F(BootTest, BodiesThatDoNotFitTheirListAreRefusedAndRetried) {
    const std::string fresh = Bytes(64 * 1024, 'f');
    ServeGameFile("big.u3dres", fresh);
    PublishLists();
    struct Case {
        const char* what;
        test::Fault fault;
        // A fragment of the log message that tells why the body was refused.
        const char* logged;
    };
    const Case cases[] = {
        {"a declared 2 GiB", test::Fault::HugeLength().Times(1), "are expected"},
        {"an endless chunked body", test::Fault::Endless().Times(1), "longer than the expected"},
        {"a short length on a kept connection", test::Fault::ShortLength().Times(1), "are expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old host has to be gone before its cache folder is removed, and the cache has to be
        // empty so that the file is downloaded again in each case.
        mRun.reset();
        fs::remove_all(CachePath());
        server.ClearRequests();
        server.SetFault(GamePath("big.u3dres"), c.fault);
        BootRun& run = Start();
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }, 60));
        EXPECT_NE(run.Find("Failed to update: big.u3dres"), std::string::npos);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(ReadCache("big.u3dres"), fresh);
        EXPECT_EQ(Requests(GamePath("big.u3dres")), 2u);
    }
}

// The list line has no size, and the served body differs from the promised one only in letter
// case, so the digest alone can refuse it. The carriage return at the line end must not spoil the
// hash.
TEST_F(BootTest, CrLfTwoFieldListStillChecksTheDownloadedBytes) {
    const std::string promised = "the bytes the list promises";
    server.WriteFile(GamePath("a.u3dres"), "THE BYTES THE LIST PROMISES");
    server.WriteFile(GamePath("filever.txt"), "a.u3dres|" + Md5(promised) + "\r\n");
    server.WriteFile(DataPath("configver.txt"), "");
    BootRun& run = Start();
    // A second request shows that the first body was refused and that the boot is trying again.
    ASSERT_TRUE(run.RunUntil([&] { return Requests(GamePath("a.u3dres")) >= 2; }));
    EXPECT_FALSE(fs::exists(CachePath() / "a.u3dres"));
    EXPECT_TRUE(log.Contains("is not the listed " + Md5(promised)));
    // The body is corrected under the running host, so one of its later retries succeeds without a
    // new start.
    server.WriteFile(GamePath("a.u3dres"), promised);
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(ReadCache("a.u3dres"), promised);
}

TEST_F(BootTest, SlowDripFailsAtItsDeadlineAndIsRetried) {
    // A byte every 100 ms never trips the stall time-out; the deadline for 4 KiB is 1 s + 1/4 s here,
    // while the drip would need 400 s.
    engine::WebRequest::SetDefaultDeadline(std::chrono::seconds(1), 16 * 1024);
    // At one byte per 100 ms, 4096 bytes would take about 410 s, far beyond the deadline of 1.25
    // s.
    ServeGameFile("slow.u3dres", Bytes(4096, 's'));
    PublishLists();
    server.SetFault(GamePath("slow.u3dres"), test::Fault::Drip().Times(1));
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }, 60));
    EXPECT_NE(run.Find("Failed to update: slow.u3dres"), std::string::npos);
    EXPECT_TRUE(log.Contains("no complete answer within 1 s for 4096 bytes"));
    EXPECT_EQ(ReadCache("slow.u3dres"), Bytes(4096, 's'));
}

// Unlike a failed transfer, a name that cannot be saved will not get better by retrying, so the
// boot must stop after one report and leave the list uncommitted.
TEST_F(BootTest, NamesTheFileSystemCannotHoldStopTheUpdateOnce) {
    // Common file systems allow 255 bytes per path segment; with its extension this name has 307.
    const std::string longSegment(300, 'n');
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::string refused;
    };
    // In the second case "dd" is already a file when "dd/x" needs it as a folder. In the third the
    // folder "dd" made for "dd/x" stands where the file should go. The order of the list thus
    // decides which name is refused.
    const Case cases[] = {
        {"a 300-byte segment", {longSegment + ".u3dres"}, longSegment + ".u3dres"},
        {"a file, then a folder of that name", {"dd", "dd/x"}, "dd/x"},
        {"a folder, then a file of that name", {"dd/x", "dd"}, "dd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mRun.reset();
        fs::remove_all(CachePath());
        server.ClearRequests();
        std::string list;
        for (const auto& name : c.names) {
            server.SetFile(GamePath(name), "bytes of " + name);
            list += ListLine(name, "bytes of " + name);
        }
        server.WriteFile(GamePath("filever.txt"), list);
        server.WriteFile(DataPath("configver.txt"), "");
        // The log is kept across the cases, so each case counts from what earlier ones left.
        const size_t stopsBefore = log.Count("update stop");
        BootRun& run = Start();
        ASSERT_TRUE(run.RunUntil([&] { return log.Count("update stop") > stopsBefore; }, 60));
        // Ten seconds of game time are well past the 2 s after which a failed game file is
        // retried, so a retry would show up in the counts below.
        run.RunFor(10);
        EXPECT_EQ(run.Startups(), 0);
        EXPECT_EQ(run.Labels().back(), "Failed to save: " + LoggedName(c.refused));
        EXPECT_EQ(log.Count("update stop"), stopsBefore + 1) << "logged once, never retried";
        // Either outcome is accepted: refused before any request, or after a single download that
        // could not be saved.
        EXPECT_LE(Requests(GamePath(c.refused)), 1u);
        EXPECT_FALSE(fs::exists(CachePath() / "filever.txt"));
    }
}

TEST_F(BootTest, UpdateThatCannotFitOnTheDiskWaitsForSpaceWithoutWriting) {
    // A petabyte: no disk this runs on has it free.
    server.WriteFile(GamePath("huge.u3dres"), "small");
    // The size in the list, not the five bytes served, decides how much space is needed:
    // 1000000000000000 / 1048576 = 953674316.4, shown rounded up as 953674317 MB.
    server.WriteFile(GamePath("filever.txt"), "huge.u3dres|" + Md5("small") + "|1000000000000000\n");
    server.WriteFile(DataPath("configver.txt"), "");
    BootRun& run = Start();
    const std::string label = "Not enough free space: 953674317 MB needed, ";
    // Only the start of the label is compared, which is the part the list determines. If the wait
    // fails, the last label seen is printed.
    ASSERT_TRUE(run.RunUntil([&] { return !run.Labels().empty() && run.Labels().back().starts_with(label); }))
        << (run.Labels().empty() ? "" : run.Labels().back());
    // The label must still stand after ten more seconds of game time, with no request sent and no
    // "Startup": the boot waits instead of going on or giving up.
    run.RunFor(10);
    EXPECT_TRUE(run.Labels().back().starts_with(label)) << run.Labels().back();
    EXPECT_EQ(Requests(GamePath("huge.u3dres")), 0u);
    EXPECT_EQ(run.Startups(), 0);
}

TEST_F(BootTest, TemporaryFilesOfAnInterruptedRunAreSweptButListedNamesKept) {
    // This name ends like a temporary file but is in the list, so a sweep that looked at endings
    // alone would delete a good file.
    ServeGameFile("keep.part", "a listed file that only looks temporary");
    ServeGameFile("a.u3dres", "bundle");
    PublishLists();
    // The leftovers cover a listed file's partial download, a file in a subfolder, an add-asset
    // download and a half-written list. None of these names is itself listed, so all four must go.
    CacheFile("a.u3dres.download.part", "half");
    CacheFile("sub/b.u3dres.download", "unchecked");
    CacheFile("c.u3dres.add3.download", "add-asset leftover");
    CacheFile("filever.txt.part", "half a list");
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    for (const char* orphan :
         {"a.u3dres.download.part", "sub/b.u3dres.download", "c.u3dres.add3.download", "filever.txt.part"})
        EXPECT_FALSE(fs::exists(CachePath() / orphan)) << orphan;
    EXPECT_EQ(ReadCache("keep.part"), "a listed file that only looks temporary");
}

TEST_F(BootTest, CommitPointLostInACrashIsRecordedByTheNextCheck) {
    // The files are current but the data list commit never happened: the old list is still cached.
    ServeGameFile("a.u3dres", "bundle");
    ServeDataFile("t.txt", "new rows");
    PublishLists();
    CacheFile("a.u3dres", "bundle");
    CacheFile("t.txt", "new rows");
    CacheFile("filever.txt", GameListText());
    // The old hash makes t.txt look changed, so the boot has to check the cached bytes. They match
    // the served list, so nothing is fetched, yet the new list still has to be written.
    CacheFile("configver.txt", ListLine("t.txt", "old rows"));
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(Requests(DataPath("t.txt")), 0u);
    EXPECT_EQ(ReadCache("configver.txt"), DataListText()) << "later starts need not hash the data files again";
    EXPECT_EQ(ReadCache("filever.txt"), GameListText());
}

TEST_F(BootTest, CredentialsInTheServerAddressNeverReachTheLog) {
    std::string base = server.BaseUrl();
    std::string withCredentials = "http://player:hunter2@" + base.substr(std::string("http://").size());
    // Replaces the settings file the fixture's constructor wrote, so it has to come before Start.
    WriteSettings("<settings><gameconfig channel=\"test\" version=\"" + std::string(APP_VERSION) + "\" server=\"" +
                  withCredentials + "\" gameid=\"com.skiff.test\" versioncode=\"7\"/></settings>");
    ServeGameFile("a.u3dres", "bundle");
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    // The download still works with such an address, so the log checks below cover a boot that
    // really used it.
    EXPECT_EQ(ReadCache("a.u3dres"), "bundle");
    EXPECT_TRUE(log.Contains("Update file: http://***@127.0.0.1:"));
    EXPECT_FALSE(log.Contains("hunter2"));
}

} // namespace
} // namespace skiff::host::testing
