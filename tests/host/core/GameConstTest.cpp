// Computed paths, the channel's resource folder and the key setting of the constants.
#include "host/core/GameConst.h"
#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include "engine/io/Paths.h"
#include "host/core/GameConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace skiff::host {
namespace {

// A real settings file holding the given integers.
std::shared_ptr<engine::StoredSettings> SettingsWith(const std::map<std::string, int32_t>& values) {
    // Being static, the folder outlives every test, so a settings object that is still attached
    // keeps its file.
    static skiff::test::ScratchFolder folder; // one for the program, a fresh file per call
    // Gives each call its own file name, so a CHANNELID stored for one case cannot be found by the
    // next.
    static int counter = 0;
    std::string path = (folder / ("gameconst-settings-" + std::to_string(counter++) + ".db")).string();
    auto settings = std::make_shared<engine::StoredSettings>(path);
    // An empty map still returns attached settings, just without any keys, which is a different
    // case from passing no settings at all.
    for (const auto& [key, value] : values) settings->SetInt(key, value);
    return settings;
}

// Every test starts from the process-start values and leaves them behind it: its run context ends what
// it changed. The key's environment variable is the process's own, so it is cleared by hand.
class GameConstTest : public ::testing::Test {
protected:
    // Runs before each test body, so a key set in the shell that started the tests cannot replace
    // the expected default.
    void SetUp() override { unsetenv(GameConst::PASSWORD_KEY_ENVIRONMENT); }
    void TearDown() override { unsetenv(GameConst::PASSWORD_KEY_ENVIRONMENT); }

    // GoogleTest builds a new fixture for every test, so each one gets its own context, destroyed
    // after TearDown.
    skiff::test::RunContext context;
};

TEST_F(GameConstTest, PathsAppendTheirSuffixesToTheBaseDirectories) {
    skiff::test::ScratchFolder scratch;
    auto root = scratch.Path();
    // Has to come before the paths are read, as the expectations below are built from what Paths
    // returns afterwards.
    engine::Paths::Configure((root / "package").string(), (root / "data").string());
    std::string data = engine::Paths::PersistentDataPath();
    std::string package = engine::Paths::StreamingAssetsPath();
    EXPECT_EQ(GameConst::CachePath(), data + "/cache/");
    EXPECT_EQ(GameConst::DataPath(), data + "/data/");
    EXPECT_EQ(GameConst::StreamPath(), package + "/");
    EXPECT_EQ(GameConst::AssetsPath(), package + "/ResFiles/");
    EXPECT_EQ(GameConst::GameSettingPath(), package + "/Setup/GameSetting.xml");
    EXPECT_EQ(GameConst::SetupPath(), package + "/Setup/");
    EXPECT_EQ(GameConst::ZipResPath(), package + "/ResFiles/zipRes.zip");

    // The base address must bring its own trailing slash, since the version is appended directly,
    // followed by "/config.txt".
    GameConst::ConfigURI = "http://127.0.0.1:8080/game/";
    GameConst::AppVersion = "1.0.3";
    EXPECT_EQ(GameConst::ConfigPath(), "http://127.0.0.1:8080/game/1.0.3/config.txt");
}

// One combination of the three inputs that select the resource folder: the configuration text, the
// built-in channel number and the stored settings.
struct ChannelCase {
    const char* name;
    const char* config;
    int32_t gameChannel;
    std::optional<std::map<std::string, int32_t>> stored; // nullopt: no stored settings attached
    const char* resName;
};

// The folder comes from the key GAMERESOURCES plus a number. That number is GAMECHANNEL, unless
// CHANNEL is a number above 1 and a CHANNELID is stored. With CHANNEL 2, GAMECHANNEL 1 and a
// stored CHANNELID of 3, the key is GAMERESOURCES3 and the name "res3/". Once CHANNELID is chosen
// there is no way back: if its key is missing, the name is empty even though GAMERESOURCES1
// exists.
const ChannelCase CHANNEL_CASES[] = {
    {"no channel keys: GAMECHANNEL 1", "GAMERESOURCES1@res1/", 1, std::map<std::string, int32_t>{}, "res1/"},
    {"GAMECHANNEL picks the folder", "GAMERESOURCES1@res1/\nGAMERESOURCES2@res2/", 2, std::map<std::string, int32_t>{},
     "res2/"},
    {"CHANNEL above 1 reads CHANNELID", "CHANNEL@2\nGAMERESOURCES1@res1/\nGAMERESOURCES3@res3/", 1,
     std::map<std::string, int32_t>{{"CHANNELID", 3}}, "res3/"},
    {"CHANNELID without its folder gives empty", "CHANNEL@2\nGAMERESOURCES1@res1/", 1,
     std::map<std::string, int32_t>{{"CHANNELID", 3}}, ""},
    {"CHANNELID never stored: GAMECHANNEL", "CHANNEL@5\nGAMERESOURCES4@res4/", 4, std::map<std::string, int32_t>{},
     "res4/"},
    {"CHANNEL 1 ignores CHANNELID", "CHANNEL@1\nGAMERESOURCES1@res1/", 1,
     std::map<std::string, int32_t>{{"CHANNELID", 3}}, "res1/"},
    {"CHANNEL not a number ignores CHANNELID", "CHANNEL@two\nGAMERESOURCES1@res1/", 1,
     std::map<std::string, int32_t>{{"CHANNELID", 3}}, "res1/"},
    {"no stored settings attached: GAMECHANNEL", "CHANNEL@2\nGAMERESOURCES1@res1/", 1, std::nullopt, "res1/"},
    {"no folder key at all", "", 1, std::map<std::string, int32_t>{}, ""},
};

TEST_F(GameConstTest, GameResNameFollowsTheChannel) {
    GameConst::ConfigURI = "http://cdn.example/";
    for (const auto& c : CHANNEL_CASES) {
        SCOPED_TRACE(c.name);
        // Set only adds and replaces, so without a new store the folder keys of earlier rows would
        // remain and hide the cases that expect an empty name.
        GameConfig::Store() = ConfigStore{};
        GameConfig::Set(c.config);
        GameConst::GAMECHANNEL = c.gameChannel;
        // Passing null detaches the settings of the previous row, which would otherwise still
        // supply their CHANNELID.
        GameConst::UseStoredSettings(c.stored ? SettingsWith(*c.stored) : nullptr);
        EXPECT_EQ(GameConst::GameResName(), c.resName);
        // The platform folder is "android/" as long as OS has not been changed; an empty resource
        // name simply drops out of the path.
        EXPECT_EQ(GameConst::ResourcsePath(), std::string("http://cdn.example/") + c.resName + "android/");
        EXPECT_EQ(GameConst::DataResPath(), std::string("http://cdn.example/") + c.resName + "data/");
    }
    // Only the resource path depends on OS; the data path ends in "data/" whatever the platform.
    GameConst::OS = "linux";
    GameConfig::Set("GAMERESOURCES1@F/");
    GameConst::GAMECHANNEL = 1;
    EXPECT_EQ(GameConst::ResourcsePath(), "http://cdn.example/F/linux/");
}

// Goes from the weakest source to the strongest without removing the earlier ones, so each step
// proves that the new source overrides those below it.
TEST_F(GameConstTest, PasswordKeyComesFromConfigurationThenEnvironmentThenDefault) {
    EXPECT_EQ(GameConst::PasswordKey(), GameConst::DEFAULT_PASSWORD_KEY);
    // A variable that is set but empty counts as not set, so the default still applies.
    setenv(GameConst::PASSWORD_KEY_ENVIRONMENT, "", 1);
    EXPECT_EQ(GameConst::PasswordKey(), GameConst::DEFAULT_PASSWORD_KEY);
    setenv(GameConst::PASSWORD_KEY_ENVIRONMENT, "fromenvironment1", 1);
    EXPECT_EQ(GameConst::PasswordKey(), "fromenvironment1");
    // The environment variable is still set here, so this shows that the configuration wins over
    // it.
    GameConfig::Set("PasswordKey @ fromconfiguration");
    EXPECT_EQ(GameConst::PasswordKey(), "fromconfiguration");
}

} // namespace
} // namespace skiff::host
