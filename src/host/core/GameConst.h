#pragma once
// The host's shared constants, the values learnt at boot (settings file, remote configuration, launch),
// and the local and remote paths computed from them on every read. Main thread only; the worker thread
// reads RES_EXTENSION, which nothing changes while it runs.

#include "engine/io/StoredSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace skiff::host {

class GameConst {
public:
    // ---- Fixed values ----
    static constexpr bool BundleMode = true;
    static constexpr int32_t TimerInterval = 1;
    static constexpr int32_t GameFrameRate = 30;
    static constexpr std::string_view FileData = "filever.txt";       // sic: the file name the content uses
    static constexpr std::string_view FileDataTxt = "configver.txt";  // sic: the file name the content uses
    static constexpr std::string_view AddFileData = "addfilever.txt"; // sic: the file name the content uses
    static constexpr std::string_view BaseData = "filebank.txt";      // sic: the file name the content uses
    static constexpr std::string_view BaseDataTxt = "configbank.txt"; // sic: the file name the content uses

    // The 16-character key string offered to scripts. It is a setting, not a secret of the code: the
    // configuration key "PasswordKey" when the remote configuration has it, else the environment variable
    // SKIFF_PASSWORD_KEY when set and not empty, else the historical default below.
    static std::string PasswordKey();
    static constexpr std::string_view DEFAULT_PASSWORD_KEY = "k3vq9tzr0wmx2hdl";
    static constexpr const char* PASSWORD_KEY_ENVIRONMENT = "SKIFF_PASSWORD_KEY";

    // ---- Values set at launch and boot; scripts may read and overwrite every one ----
    inline static std::string OS = "android";        // sic: a fixed name
    inline static std::string AppChannel = "na_and"; // sic: a fixed name
    inline static bool OpenAddAsset = false;
    inline static std::string AppVersion;
    inline static std::string APPGameID = "com.vorlin.kx.google"; // sic: a fixed name
    inline static std::string Identifier;
    inline static std::string ConfigURI;
    inline static int32_t Versioncode = 0;
    inline static int32_t GAMECHANNEL = 1;
    inline static bool IsLanguages = true;
    inline static bool GameState = false;
    inline static bool LogState = true;
    inline static std::string RES_EXTENSION = ".u3dres"; // sic: the file name the content uses

    // ---- Computed on every read; plain concatenation, no separator added or removed ----
    static bool Is32Bit() { return sizeof(void*) != 8; }
    static std::string CachePath();       // persistent data + "/cache/"
    static std::string DataPath();        // persistent data + "/data/"
    static std::string StreamPath();      // streaming assets + "/"
    static std::string AssetsPath();      // streaming assets + "/ResFiles/"
    static std::string GameSettingPath(); // streaming assets + "/Setup/GameSetting.xml"
    static std::string SetupPath();       // streaming assets + "/Setup/"
    static std::string ZipResPath();      // streaming assets + "/ResFiles/zipRes.zip"
    static std::string ConfigPath();      // ConfigURI + AppVersion + "/config.txt"
    static std::string ResourcsePath();   // sic: the script API's name; ConfigURI + GameResName() + OS + "/"
    static std::string DataResPath();     // ConfigURI + GameResName() + "data/"

    // The resource folder of the current channel: the configuration value "GAMERESOURCES<n>", empty when
    // absent. n is GAMECHANNEL, unless the configuration's "CHANNEL" is above 1: then it is the stored
    // setting "CHANNELID" (GAMECHANNEL when that was never stored, or when no stored settings are attached).
    static std::string GameResName();

    // Attaches the stored settings that GameResName reads "CHANNELID" from; nullptr detaches them.
    static void UseStoredSettings(std::shared_ptr<engine::StoredSettings> settings);

    // Puts every value above that the boot or a script may change back to what it is at launch; the
    // host context calls it when a host run ends.
    static void RestoreLaunchValues();
    // The application's stored settings, or nullptr before the launch attaches them.
    static engine::StoredSettings* Settings();
};

} // namespace skiff::host
