// The computed paths and the channel's resource folder.
#include "host/core/GameConst.h"

#include "engine/io/Paths.h"
#include "host/core/GameConfig.h"

#include <cstdlib>
#include <tuple>

namespace skiff::host {

namespace {

std::shared_ptr<engine::StoredSettings>& AttachedSettings() {
    static std::shared_ptr<engine::StoredSettings> settings;
    return settings;
}

std::string Persistent(std::string_view suffix) { return engine::Paths::PersistentDataPath() + std::string(suffix); }

std::string Streaming(std::string_view suffix) { return engine::Paths::StreamingAssetsPath() + std::string(suffix); }

// Every class-wide value scripts may overwrite, as one tuple of references: the launch copy below and the
// restore are both made from this one list.
auto LaunchFields() {
    return std::tie(GameConst::OS, GameConst::AppChannel, GameConst::OpenAddAsset, GameConst::AppVersion,
                    GameConst::APPGameID, GameConst::Identifier, GameConst::ConfigURI, GameConst::Versioncode,
                    GameConst::GAMECHANNEL, GameConst::IsLanguages, GameConst::GameState, GameConst::LogState,
                    GameConst::RES_EXTENSION);
}

// The values as the process starts. The class-wide values are inline variables defined (through the
// header) before this one, so the language initialises them first and this copy sees their launch values.
const auto LAUNCH_VALUES = std::apply([](const auto&... field) { return std::make_tuple(field...); }, LaunchFields());

} // namespace

std::string GameConst::PasswordKey() {
    if (const std::string* configured = GameConfig::Store().Find("PasswordKey")) return *configured;
    if (const char* environment = std::getenv(PASSWORD_KEY_ENVIRONMENT); environment != nullptr && *environment != '\0')
        return environment;
    return std::string(DEFAULT_PASSWORD_KEY);
}

std::string GameConst::CachePath() { return Persistent("/cache/"); } // sic: the file name the content uses
std::string GameConst::DataPath() { return Persistent("/data/"); }   // sic: the file name the content uses
std::string GameConst::StreamPath() { return Streaming("/"); }
std::string GameConst::AssetsPath() { return Streaming("/ResFiles/"); } // sic: the file name the content uses
// sic: the file name the content uses
std::string GameConst::GameSettingPath() { return Streaming("/Setup/GameSetting.xml"); }
std::string GameConst::SetupPath() { return Streaming("/Setup/"); }               // sic: the file name the content uses
std::string GameConst::ZipResPath() { return Streaming("/ResFiles/zipRes.zip"); } // sic: the file name the content uses
// sic: the file name the content uses
std::string GameConst::ConfigPath() { return ConfigURI + AppVersion + "/config.txt"; }
std::string GameConst::ResourcsePath() { return ConfigURI + GameResName() + OS + "/"; }
std::string GameConst::DataResPath() { return ConfigURI + GameResName() + "data/"; }

std::string GameConst::GameResName() {
    int32_t channel = GAMECHANNEL;
    if (GameConfig::GetInt("CHANNEL") > 1) { // sic: a fixed name
        if (const auto& settings = AttachedSettings())
            channel = static_cast<int32_t>(settings->GetInt("CHANNELID", GAMECHANNEL)); // sic: a fixed name
    }
    return GameConfig::Get("GAMERESOURCES" + std::to_string(channel)); // sic: a fixed name
}

void GameConst::UseStoredSettings(std::shared_ptr<engine::StoredSettings> settings) {
    AttachedSettings() = std::move(settings);
}

engine::StoredSettings* GameConst::Settings() { return AttachedSettings().get(); }

void GameConst::RestoreLaunchValues() { LaunchFields() = LAUNCH_VALUES; }

} // namespace skiff::host
