// The computed paths and the channel's resource folder.
#include "host/core/GameConst.h"

#include "engine/io/Paths.h"
#include "host/core/GameConfig.h"

#include <cstdlib>

namespace skiff::host {

namespace {

std::shared_ptr<engine::StoredSettings>& AttachedSettings() {
    static std::shared_ptr<engine::StoredSettings> settings;
    return settings;
}

std::string Persistent(std::string_view suffix) { return engine::Paths::PersistentDataPath() + std::string(suffix); }

std::string Streaming(std::string_view suffix) { return engine::Paths::StreamingAssetsPath() + std::string(suffix); }

} // namespace

std::string GameConst::PasswordKey() {
    if (const std::string* configured = GameConfig::Store().Find("PasswordKey")) return *configured;
    if (const char* environment = std::getenv(PASSWORD_KEY_ENVIRONMENT); environment != nullptr && *environment != '\0')
        return environment;
    return std::string(DEFAULT_PASSWORD_KEY);
}

std::string GameConst::CachePath() { return Persistent("/cache/"); }
std::string GameConst::DataPath() { return Persistent("/data/"); }
std::string GameConst::StreamPath() { return Streaming("/"); }
std::string GameConst::AssetsPath() { return Streaming("/ResFiles/"); }
std::string GameConst::GameSettingPath() { return Streaming("/Setup/GameSetting.xml"); }
std::string GameConst::SetupPath() { return Streaming("/Setup/"); }
std::string GameConst::ZipResPath() { return Streaming("/ResFiles/zipRes.zip"); }
std::string GameConst::ConfigPath() { return ConfigURI + AppVersion + "/config.txt"; }
std::string GameConst::ResourcsePath() { return ConfigURI + GameResName() + OS + "/"; }
std::string GameConst::DataResPath() { return ConfigURI + GameResName() + "data/"; }

std::string GameConst::GameResName() {
    int32_t channel = GAMECHANNEL;
    if (GameConfig::GetInt("CHANNEL") > 1) {
        if (const auto& settings = AttachedSettings())
            channel = static_cast<int32_t>(settings->GetInt("CHANNELID", GAMECHANNEL));
    }
    return GameConfig::Get("GAMERESOURCES" + std::to_string(channel));
}

void GameConst::UseStoredSettings(std::shared_ptr<engine::StoredSettings> settings) {
    AttachedSettings() = std::move(settings);
}

engine::StoredSettings* GameConst::Settings() { return AttachedSettings().get(); }

} // namespace skiff::host
