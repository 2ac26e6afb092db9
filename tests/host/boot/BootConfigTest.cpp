// The boot's first steps through the launched host: the settings file, the remote configuration and its
// retries, and the packaged-resources mode.
#include "BootFixture.h"

#include "engine/object/World.h"
#include "engine/ui/Slider.h"
#include "host/core/GameConst.h"
#include "host/startup/PreloadView.h"

#include <set>

namespace skiff::host::testing {
namespace {

TEST_F(BootTest, LaterGameconfigElementDecidesTheServer) {
    // The first element names another server, version and code, and the second gives its own value
    // for all of them, so a value taken from the first would show in the checks below.
    WriteSettings("<s><gameconfig version=\"0.0.1\" server=\"http://127.0.0.1:1/\" versioncode=\"1\"/>"
                  "<gameconfig channel=\"two\" version=\"" +
                  std::string(APP_VERSION) + "\" server=\"" + server.BaseUrl() +
                  "\" gameid=\"g2\" versioncode=\"22\"/></s>");
    ServeConfig(""); // packaged-resources mode: the boot ends at the configuration
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(GameConst::ConfigURI, server.BaseUrl());
    EXPECT_EQ(GameConst::AppVersion, APP_VERSION);
    EXPECT_EQ(GameConst::AppChannel, "two");
    EXPECT_EQ(GameConst::APPGameID, "g2");
    EXPECT_EQ(GameConst::Versioncode, 22);
    EXPECT_TRUE(log.Contains("Load GameSetting: \n" + GameConst::GameSettingPath()));
    EXPECT_TRUE(log.Contains("Read gameconfig File..."));
}

TEST_F(BootTest, UnusableSettingsFileStopsTheBootBeforeAnyRequest) {
    // In the first three cases the file is there but cannot be used; in the last there is none,
    // and a different message is logged. The code "12b" shows that digits at the start are not
    // enough.
    struct Case {
        const char* what;
        std::string xml; // empty: no settings file at all
        const char* logged;
    };
    const Case cases[] = {
        {"malformed", "<settings><gameconfig version=\"1\" versioncode=\"1\">", "Boot stopped"},
        {"missing versioncode", "<gameconfig version=\"1.0.0\" server=\"" + server.BaseUrl() + "\"/>", "Boot stopped"},
        {"non-numeric versioncode", "<gameconfig server=\"" + server.BaseUrl() + "\" versioncode=\"12b\"/>",
         "Boot stopped"},
        {"no file", "", "Failed to Load gameconfig Xml: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed in every pass, so the case without a file does not find the one written by an
        // earlier case.
        std::filesystem::remove(mPackage / "Setup/GameSetting.xml");
        if (!c.xml.empty()) WriteSettings(c.xml);
        server.ClearRequests();
        // A capture of its own for each case, since three of them expect the same text and an
        // earlier message must not satisfy a later case.
        engine::LogCapture caseLog;
        mRun.reset();
        BootRun& run = Start();
        // Nothing is expected to happen, so there is no condition to wait for; the boot gets 5 s
        // in which a request or a progress report could show up.
        run.RunFor(5);
        EXPECT_TRUE(caseLog.Contains(c.logged));
        EXPECT_EQ(server.TotalRequests(), 0u);
        EXPECT_TRUE(run.Progress().empty()) << "the preload screen stays as it was";
        EXPECT_EQ(run.Startups(), 0);
    }
}

TEST_F(BootTest, SettingsFileBehindAUrlIsFetchedAndItsFailureStopsTheBoot) {
    // On the device the package is reached through a URL; here the content server plays the package.
    server.WriteFile("pkg/Setup/GameSetting.xml", mPackage.Read("Setup/GameSetting.xml"));
    ServeConfig("");
    {
        // Lives in its own block, so the first host is gone before the second one starts on the
        // same data folder.
        BootRun run(server.Url("pkg"), mData.Path());
        ASSERT_TRUE(run.Launch());
        ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
        EXPECT_EQ(Requests("pkg/Setup/GameSetting.xml"), 1u);
    }
    server.SetFault("pkg/Setup/GameSetting.xml", test::Fault::Status(404));
    server.ClearRequests();
    BootRun run(server.Url("pkg"), mData.Path());
    ASSERT_TRUE(run.Launch());
    // The line break at the end makes sure that the message stops right after the URL.
    ASSERT_TRUE(run.RunUntil(
        [&] { return log.Contains("Failed to Load Setting Xml: " + server.Url("pkg") + "/Setup/GameSetting.xml\n"); }));
    // Longer than the 3 s after which a failed configuration is requested again, so a retry of the
    // settings file would raise the count above 1.
    run.RunFor(5);
    EXPECT_EQ(server.TotalRequests(), 1u);
    EXPECT_EQ(run.Startups(), 0);
}

TEST_F(BootTest, PackagedResourcesModeGoesStraightToStartupInTheSameFrame) {
    ServeConfig("GAMECHANNEL@0\n"); // no "GameVersion"
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    // Looks for the record in which this label stands at progress 1, the moment the configuration
    // has arrived.
    size_t arrived = run.Find("Loading config file", 1);
    ASSERT_NE(arrived, std::string::npos);
    const auto& records = run.Progress();
    ASSERT_GE(records.size(), 3u);
    EXPECT_FLOAT_EQ(records[0].progress, 0);
    EXPECT_FLOAT_EQ(records[arrived].progress, 1);
    // Exactly one record follows the arrival: the boot goes from the configuration straight to the
    // end, without extraction or version check.
    ASSERT_EQ(arrived + 2, records.size());
    EXPECT_EQ(records[arrived + 1].label, "Update complete");
    EXPECT_FLOAT_EQ(records[arrived + 1].progress, 1);
    // No frame may pass between the arrival, the final label and "Startup".
    EXPECT_EQ(records[arrived + 1].frame, records[arrived].frame);
    EXPECT_EQ(run.StartupFrame(), records[arrived].frame);
    EXPECT_TRUE(GameConst::GameState);
    EXPECT_EQ(GameConst::GAMECHANNEL, 1) << "channel 0 is channel 1";
    EXPECT_EQ(Requests(std::string(GAME_FOLDER) + "filever.txt"), 0u);
    EXPECT_TRUE(log.Contains("Check version finish..."));
}

TEST_F(BootTest, ConfigurationIsRequestedAgainEveryThreeSecondsWithANewTimeUntilItArrives) {
    const std::string configPath = std::string(APP_VERSION) + "/config.txt";
    server.SetFault(configPath, test::Fault::Status(503));
    ServeConfig("");
    BootRun& run = Start();
    // The game time at which each request was first seen; the loop below adds one entry for each
    // new request, so the entries match the requests in order.
    std::vector<double> sent;
    ASSERT_TRUE(run.RunUntil([&] {
        while (sent.size() < Requests(configPath)) sent.push_back(run.GameTime());
        return sent.size() >= 4;
    }));
    // A set drops duplicates, so four entries mean four different targets and also that nothing
    // but the configuration was requested.
    std::set<std::string> targets;
    for (const auto& request : server.Requests()) targets.insert(request.target);
    EXPECT_EQ(targets.size(), 4u) << "every request has its own \"?r=\"";
    for (const auto& target : targets) EXPECT_NE(target.find("?r="), std::string::npos) << target;
    for (size_t i = 1; i < sent.size(); ++i) {
        // The lower bound is the wait itself; the upper one leaves room for the failing answer and
        // the frame that notices it.
        EXPECT_GE(sent[i] - sent[i - 1], 3.0) << i;
        EXPECT_LT(sent[i] - sent[i - 1], 4.5) << i;
    }
    // Four requests were seen, but the answer to the last may still be on its way, so only three
    // failures are certain.
    EXPECT_GE(log.Count("Failed to Load Config File: "), 3u);
    for (const auto& record : run.Progress()) {
        EXPECT_EQ(record.label, "Loading config file");
        EXPECT_FLOAT_EQ(record.progress, 0);
    }

    // The boot is still retrying, so it has to recover on its own with the next request.
    server.ClearFault(configPath);
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    EXPECT_EQ(run.Progress().back().label, "Update complete");
}

TEST_F(BootTest, RefusedConnectionsAreRetriedLikeFailedOnes) {
    // Here no HTTP status comes back at all: the failure lies in the connection, but it must lead
    // to the same message and the same retry.
    ASSERT_TRUE(server.SetRefusing(true).Ok());
    ServeConfig("");
    BootRun& run = Start();
    // A second message can only come from a second attempt.
    ASSERT_TRUE(run.RunUntil([&] { return log.Count("Failed to Load Config File: ") >= 2; }));
    ASSERT_TRUE(server.SetRefusing(false).Ok());
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
}

TEST_F(BootTest, VersionModeRunsTheExtractionAndTheCheckWithTheRemoteSwitches) {
    // "GameVersion" selects the mode that works with file lists, which is why the lists are
    // published too; the other two switches must arrive in GameConst as sent.
    ServeConfig("GameVersion@1\nAddAsset@1\nLogState@0\n");
    PublishLists();
    BootRun& run = Start();
    ASSERT_TRUE(run.RunUntil([&] { return run.Startups() == 1; }));
    // The opposite of the packaged-resources mode, where this flag ends up true.
    EXPECT_FALSE(GameConst::GameState);
    EXPECT_TRUE(GameConst::OpenAddAsset);
    EXPECT_FALSE(GameConst::LogState);
    EXPECT_NE(run.Find("Extract finish"), std::string::npos);
    EXPECT_NE(run.Find("Check game version"), std::string::npos);
}

} // namespace
} // namespace skiff::host::testing
