// The add-asset set: held back from the boot's update unless the stored state says 2, and fetched on the
// scripts' request with progress, pauses, failures and the end reported through named script calls.
#include "BootFixture.h"

#include "engine/io/WebRequest.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/CacheJournal.h"

#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetGameMgr.h"

#include <filesystem>
#include <map>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;

// The sizes are whole megabytes so that the figures passed to the scripts come out exact.
constexpr size_t MB = 1024 * 1024;

// Owns copies of the name and the arguments, so a call can be examined long after the boot made
// it.
struct ScriptCall {
    std::string name;
    std::vector<ScriptArgument> arguments;
};

// Replaces the boot's link to the scripts with a recorder: what CheckGameAddAsset would tell Lua
// lands in `calls` in order. A test serves an add list, boots up to "Startup", starts the run and
// then reads the records back.
class AddAssetTest : public BootTest {
protected:
    AddAssetTest() { RecordCalls(); }
    // Again after a host was taken down, which resets the boot's links.
    void RecordCalls() {
        // The lambda writes into this fixture, so it must be installed before the run whose calls
        // are wanted.
        MainGameMgr::Links().callLuaFunction = [this](std::string_view name,
                                                      const std::vector<ScriptArgument>& arguments) {
            calls.push_back({std::string(name), arguments});
        };
    }
    // Serves "addfilever.txt" listing the given bundles of `size` bytes each.
    void ServeAddList(const std::vector<std::string>& names, size_t size) {
        std::string list;
        for (const auto& name : names) {
            // The fill letter follows from the length of the list so far: the list is empty for
            // the first bundle, which is all 'a'. The remainder by 26 keeps it between 'a' and
            // 'z'.
            std::string bytes(size, static_cast<char>('a' + list.size() % 26));
            server.WriteFile(std::string(GAME_FOLDER) + name, bytes);
            // The line is made from the same bytes that are served, so the list and the bundle
            // agree.
            list += ListLine(name, bytes);
            // Kept so that a test can seed the cache with a bundle or compare a fetched one byte
            // for byte.
            contents[name] = bytes;
        }
        server.WriteFile(std::string(GAME_FOLDER) + "addfilever.txt", list);
    }
    // Boots in packaged-resources mode (the configuration lacks "GameVersion") up to "Startup".
    BootRun& BootedWith(const std::string& config) {
        ServeConfig(config);
        BootRun& run = Start();
        // Tests begin their own run only after this, so the requests and calls of the run do not
        // mix with a boot still under way.
        EXPECT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        return run;
    }
    size_t CallsNamed(const std::string& name) const {
        size_t count = 0;
        // The comparison yields a bool, which adds 1 for a match and 0 otherwise.
        for (const auto& call : calls) count += call.name == name;
        return count;
    }
    // Returns copies in call order, so a result held by a test does not change when more calls
    // come in.
    std::vector<ScriptCall> Progress() const {
        std::vector<ScriptCall> out;
        for (const auto& call : calls)
            if (call.name == "gamemgr.addfileprogress") out.push_back(call);
        return out;
    }

    std::vector<ScriptCall> calls;
    std::map<std::string, std::string> contents;
};

// std::get throws if the argument has another type and at() throws if there is none, so a wrongly
// shaped call fails the test.
float FractionOf(const ScriptCall& call) { return std::get<float>(call.arguments.at(0)); }
// Takes the last argument; the call must have at least one.
int32_t MegabytesOf(const ScriptCall& call) { return std::get<int32_t>(call.arguments.back()); }

TEST_F(BootTest, AddAssetBundlesWaitUnlessTheStoredStateIsTwo) {
    ServeConfig("GameVersion@1\nAddAsset@1\n");
    ServeGameFile("ui_addast_1.u3dres", "later");
    ServeGameFile("main.u3dres", "now");
    PublishLists();
    for (int64_t state : {0, 2}) {
        SCOPED_TRACE(state);
        // The previous host has to go before its cache folder is deleted and the request log is
        // emptied, or it could still touch either.
        mRun.reset();
        fs::remove_all(CachePath());
        server.ClearRequests();
        // Run() is used with a separate Launch() so that the state can be stored before the boot
        // reads it.
        BootRun& run = Run();
        GameConst::Settings()->SetInt("DownAddAssetState", state);
        ASSERT_TRUE(run.Launch());
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        bool together = state == 2;
        // Only the stored state differs between the two passes: with 0 the bundle is not requested
        // at all, with 2 it is fetched along with the ordinary one.
        EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "ui_addast_1.u3dres"), together ? 1u : 0u);
        EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "main.u3dres"), 1u);
        AssetGameMgr* assets = AppFacade::Instance().GetManager<AssetGameMgr>();
        ASSERT_NE(assets, nullptr);
        const auto& flagged = assets->Cache().FlaggedBundles();
        EXPECT_EQ(flagged.count("ui_addast_1.u3dres"), together ? 1u : 0u) << "held-back bundles are not flagged";
        EXPECT_EQ(flagged.count("main.u3dres"), 1u);
    }
}

TEST_F(AddAssetTest, ProgressStartsAtThePresentShareAndReachesOne) {
    ServeAddList({"a_addast.u3dres", "b_addast.u3dres", "c_addast.u3dres"}, MB);
    // One of the three bundles is already present with the right content, so the run must count it
    // as done and not request it.
    CacheFile("a_addast.u3dres", contents["a_addast.u3dres"]);
    BootRun& run = BootedWith("AddAsset@1\n");
    run.Boot()->CheckGameAddAsset();
    ASSERT_TRUE(run.RunUntil([&] { return CallsNamed("gamemgr.addfilefinish") == 1; }));
    auto progress = Progress();
    // At least two records are needed for the first and the last to be different ones.
    ASSERT_GE(progress.size(), 2u);
    // 1 MB of 3 MB is there before anything is fetched.
    EXPECT_NEAR(FractionOf(progress.front()), 1.0f / 3.0f, 1e-6);
    EXPECT_FLOAT_EQ(FractionOf(progress.back()), 1.0f);
    // The megabyte figure is the size of the whole set, so it stays at 3 while the fraction grows.
    for (const auto& call : progress) EXPECT_EQ(MegabytesOf(call), 3);
    EXPECT_EQ(std::get<int32_t>(calls.back().arguments.at(0)), 3);
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "a_addast.u3dres"), 0u);
    EXPECT_EQ(ReadCache("c_addast.u3dres"), contents["c_addast.u3dres"]);
    // The first figure covers the two missing bundles, 2 * 1024 KB; the second also counts the one
    // already present.
    EXPECT_TRUE(log.Contains("Total Download Bytes: 2048 KB..."));
    EXPECT_TRUE(log.Contains("Total Download allBytes: 3072 KB..."));
}

TEST_F(AddAssetTest, PausedRunReportsNothingAndDoesNotMoveOn) {
    ServeAddList({"b_addast.u3dres", "c_addast.u3dres"}, 64 * 1024);
    BootRun& run = BootedWith("AddAsset@1\n");
    // Switched off before the run starts, so the pause covers it from its first frame.
    run.Boot()->AddRequestState = false;
    run.Boot()->CheckGameAddAsset();
    // The first transfer goes on and ends while paused.
    ASSERT_TRUE(run.RunUntil([&] {
        // With an error code, a folder that cannot be opened gives an empty loop instead of an
        // exception, and a failed file_size gives the largest value of its type, which is never 64
        // KB.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(CachePath(), error))
            if (entry.path().string().ends_with(".download.part") && entry.file_size(error) == 64 * 1024) return true;
        return false;
    }));
    // The condition is never true, so this simply keeps the host running until the limit; the
    // result is of no interest.
    run.RunUntil([] { return false; }, 0.3);
    EXPECT_TRUE(Progress().empty());
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "c_addast.u3dres"), 0u);
    EXPECT_FALSE(fs::exists(CachePath() / "b_addast.u3dres")) << "completion is not looked at while paused";

    run.Boot()->AddRequestState = true;
    run.RunFrames(1);
    // The finished first file is seen at once; the second one starts and reports in that same frame.
    ASSERT_FALSE(Progress().empty()) << "resumes with the next frame";
    // One of two equal bundles is done, hence 0.5.
    EXPECT_FLOAT_EQ(std::get<float>(Progress().front().arguments.at(0)), 0.5f);
    EXPECT_TRUE(fs::exists(CachePath() / "b_addast.u3dres"));
    ASSERT_TRUE(run.RunUntil([&] { return CallsNamed("gamemgr.addfilefinish") == 1; }));
    EXPECT_EQ(ReadCache("c_addast.u3dres"), contents["c_addast.u3dres"]);
}

TEST_F(AddAssetTest, SetSwitchedOffFetchesTheListAndFinishesWithItsSize) {
    ServeAddList({"a_addast.u3dres", "b_addast.u3dres"}, MB);
    // The empty configuration has no "AddAsset", so the set is off, but the scripts still need its
    // size.
    BootRun& run = BootedWith("");
    run.Boot()->CheckGameAddAsset();
    ASSERT_TRUE(run.RunUntil([&] { return CallsNamed("gamemgr.addfilefinish") == 1; }));
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "addfilever.txt"), 1u);
    // The finish is the single call; no progress is reported when nothing is to be fetched.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(calls.back().arguments.at(0)), 2);
    EXPECT_FALSE(fs::exists(CachePath() / "a_addast.u3dres"));
}

TEST_F(AddAssetTest, OtherWordSizeCountsInTheTotalButIsNeverFetched) {
    // Picks the bundle meant for the word size this process does not have, so the test holds on
    // 32-bit and 64-bit hosts alike.
    ServeAddList({GameConst::Is32Bit() ? "lua64_addast.u3dres" : "lua32_addast.u3dres", "x_addast.u3dres"}, MB);
    BootRun& run = BootedWith("AddAsset@1\n");
    run.Boot()->CheckGameAddAsset();
    ASSERT_TRUE(run.RunUntil([&] { return CallsNamed("gamemgr.addfilefinish") == 1; }));
    // 1 MB of the foreign bundle and 1 MB of the other: the total does not depend on what is
    // fetched.
    EXPECT_EQ(std::get<int32_t>(calls.back().arguments.at(0)), 2);
    // Like a present bundle, the one never fetched counts as done from the start.
    EXPECT_FLOAT_EQ(FractionOf(Progress().front()), 0.5f);
    EXPECT_FLOAT_EQ(FractionOf(Progress().back()), 1.0f);
    EXPECT_EQ(server.RequestCount(std::string("/") + GAME_FOLDER + "x_addast.u3dres"), 1u);
    EXPECT_EQ(server.TotalRequests(), 3u) << "configuration, list and one bundle only";
}

TEST_F(AddAssetTest, FailuresAreReportedAndRetried) {
    ServeAddList({"b_addast.u3dres"}, 1000);
    // One failure each: the list fails once and arrives on the retry, and then the bundle does the
    // same.
    server.FailNext(std::string(GAME_FOLDER) + "addfilever.txt", 1, 500);
    server.FailNext(std::string(GAME_FOLDER) + "b_addast.u3dres", 1, 503);
    BootRun& run = BootedWith("AddAsset@1\n");
    run.Boot()->CheckGameAddAsset();
    // -1 marks a moment not seen yet; the `< 0` checks below keep the first time at which a
    // condition held.
    double listRetry = -1, bundleRetry = -1, listFailed = -1, bundleFailed = -1;
    // The condition also serves as a sampler: while waiting for the finish it notes the game time
    // of both failures and both second requests.
    ASSERT_TRUE(run.RunUntil([&] {
        if (listFailed < 0 && CallsNamed("gamemgr.addfilefailed") == 1) listFailed = run.GameTime();
        if (bundleFailed < 0 && CallsNamed("gamemgr.addfilefailed") == 2) bundleFailed = run.GameTime();
        if (listRetry < 0 && Requests(std::string(GAME_FOLDER) + "addfilever.txt") == 2) listRetry = run.GameTime();
        if (bundleRetry < 0 && Requests(std::string(GAME_FOLDER) + "b_addast.u3dres") == 2)
            bundleRetry = run.GameTime();
        return CallsNamed("gamemgr.addfilefinish") == 1;
    }));
    std::vector<ScriptCall> failures;
    for (const auto& call : calls)
        if (call.name == "gamemgr.addfilefailed") failures.push_back(call);
    ASSERT_EQ(failures.size(), 2u);
    // A failed list is reported without arguments, a failed bundle with its name, which lets
    // scripts tell the two apart.
    EXPECT_TRUE(failures[0].arguments.empty());
    ASSERT_EQ(failures[1].arguments.size(), 1u);
    EXPECT_EQ(std::get<std::string>(failures[1].arguments[0]), "b_addast.u3dres");
    EXPECT_GE(listRetry - listFailed, 3.0);
    // A bundle is tried again sooner than the list: after at least 2 s, but before the 3 s the
    // list waits.
    EXPECT_GE(bundleRetry - bundleFailed, 2.0);
    EXPECT_LT(bundleRetry - bundleFailed, 3.0);
    EXPECT_TRUE(log.Contains("Failed to load addfile: "));
    EXPECT_TRUE(log.Contains("Failed to load addfile" + server.Url(std::string(GAME_FOLDER) + "b_addast.u3dres")));
}

// A run carries the index the boot left past its own downloads: the next boot believes it, and decides as
// a fresh survey would, also when the fetched bundle is lost right after the run.
TEST_F(AddAssetTest, RunKeepsTheIndexTheNextBootBelieves) {
    ServeAddList({"ui_addast_1.u3dres"}, 1000);
    ServeGameFile("main.u3dres", "now");
    // The same bundle with the same bytes is also a game file, so the ordinary list names it and a
    // later boot has to decide about it.
    ServeGameFile("ui_addast_1.u3dres", contents["ui_addast_1.u3dres"]);
    PublishLists();
    const std::string bundle = std::string(GAME_FOLDER) + "ui_addast_1.u3dres";
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "bundle lost after the run" : "nothing lost");
        mRun.reset();
        fs::remove_all(CachePath());
        calls.clear();
        // Destroying the previous host reset the link, so without this the second pass would wait
        // for calls nobody records.
        RecordCalls();
        BootRun& run = BootedWith("GameVersion@1\nAddAsset@1\n");
        if (!CacheJournal::Start(CachePath().string() + "/").Watching()) GTEST_SKIP() << "no journal here";
        run.Boot()->CheckGameAddAsset();
        ASSERT_TRUE(run.RunUntil([&] { return CallsNamed("gamemgr.addfilefinish") == 1; }));
        // The saved index is opened against the identity of the list file now in the cache, and
        // must still be accepted after the run has added a bundle to that cache.
        std::optional<FileIdentity> list = IdentityOfPath((CachePath() / "filever.txt").string());
        ASSERT_TRUE(list.has_value());
        EXPECT_TRUE(CacheIndex::OpenSaved(CachePath().string() + "/", "filever.txt", *list).Trusted());
        // The file goes while the first host is still up, between the end of its run and the next
        // boot.
        if (lost) fs::remove(CachePath() / "ui_addast_1.u3dres");

        // With the stored state at 2 the boot takes the add-asset bundle like any other.
        mRun.reset();
        // The counts below are to cover the second boot alone.
        server.ClearRequests();
        BootRun& next = Run();
        GameConst::Settings()->SetInt("DownAddAssetState", 2);
        ASSERT_TRUE(next.Launch());
        ASSERT_TRUE(next.RunUntil([&] { return next.Startups() == 1; }));
        // The lost bundle is noticed and fetched once; an undamaged cache costs no bundle request.
        EXPECT_EQ(Requests(bundle), lost ? 1u : 0u);
        EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "main.u3dres"), 0u);
        EXPECT_EQ(ReadCache("ui_addast_1.u3dres"), contents["ui_addast_1.u3dres"]);
        // The next pass needs the bundle held back again in its first boot, so the state must not
        // stay at 2.
        GameConst::Settings()->SetInt("DownAddAssetState", 0);
    }
}

TEST_F(AddAssetTest, ExitGameStopsARunningDownload) {
    // Short, so a run that was not stopped would see its stalled request fail and report it below.
    engine::WebRequest::SetDefaultTimeouts(std::chrono::seconds(10), std::chrono::milliseconds(1500));
    ServeAddList({"b_addast.u3dres"}, 1000);
    server.SetFault(std::string(GAME_FOLDER) + "addfilever.txt", test::Fault::Stall());
    BootRun& run = BootedWith("AddAsset@1\n");
    run.Boot()->CheckGameAddAsset();
    // Waits until the request is really under way, so that ExitGame meets a download in progress.
    ASSERT_TRUE(run.RunUntil([&] { return Requests(std::string(GAME_FOLDER) + "addfilever.txt") == 1; }));
    run.Boot()->ExitGame();
    // The second "Startup" shows that the host booted again after the exit.
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 2; }));
    // With the fault gone a surviving run could fetch the list on a retry, which the request count
    // below would show.
    server.ClearFault(std::string(GAME_FOLDER) + "addfilever.txt");
    run.RunUntil([] { return false; }, 2.5); // past the stall limit of the abandoned request
    // Neither a failure nor a finish may come from the abandoned run.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "addfilever.txt"), 1u);
}

} // namespace
} // namespace skiff::host::testing
