// The boot's first steps: the packaged settings file, the remote configuration, and the first-run copy of
// the packaged resources on the worker thread.
#include "host/boot/MainGameMgr.h"

#include "engine/io/LoggedUrl.h"
#include "engine/loop/WebRequestAwait.h"
#include "engine/object/World.h"
#include "host/boot/BootLog.h"
#include "host/boot/BootTransfer.h"
#include "host/boot/GameSettings.h"
#include "host/boot/RequestStamp.h"
#include "host/boot/ThreadGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>

namespace skiff::host {

namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr std::streamoff MAX_SETTINGS_BYTES = 16 * 1024 * 1024;

engine::Result<std::vector<uint8_t>> ReadSettingsFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return engine::MakeError(std::strerror(errno));
    std::streamoff size = in.tellg();
    if (size < 0) return engine::MakeError("cannot tell its size");
    if (size > MAX_SETTINGS_BYTES) return engine::MakeError("it is " + std::to_string(size) + " bytes, too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return engine::MakeError("cannot read it");
    return bytes;
}

// What the extraction's receiver shares with the step sequence: written on the worker thread, read on
// the main thread, each value whole.
struct ExtractProgress {
    std::atomic<float> progress{0};
    std::atomic<bool> finished{false};
    std::atomic<bool> failed{false};
};

} // namespace

// ---- Settings file ----

engine::Routine MainGameMgr::LoadSetting() {
    const std::string path = GameConst::GameSettingPath();
    BootLog("Load GameSetting: \n" + engine::LoggedUrl(path));
    std::vector<uint8_t> bytes;
    if (path.find("://") != std::string::npos) {
        auto request = engine::WebRequest::Get(path);
        co_await request;
        if (request.Failed()) {
            BootLog("Failed to Load Setting Xml: " + engine::LoggedUrl(path) + "\n" + request.Error());
            co_return;
        }
        bytes.assign(request.Bytes().begin(), request.Bytes().end());
    } else {
        auto read = ReadSettingsFile(path);
        if (!read) {
            BootLog("Failed to Load gameconfig Xml: " + path + "\n" + read.ErrorText());
            co_return;
        }
        bytes = std::move(read.Value());
    }
    BootLog("Read gameconfig File...");
    auto settings = ReadGameSettings(bytes);
    if (!settings) {
        BootError("Boot stopped: " + engine::LoggedUrl(path) + ": " + settings.ErrorText());
        co_return;
    }
    ApplyGameSettings(*settings);
    co_await LoadConfig();
}

// ---- Remote configuration ----

engine::Routine MainGameMgr::LoadConfig() {
    const std::string url = GameConst::ConfigPath() + NoCacheSuffix();
    BootLog("Load Config File: " + engine::LoggedUrl(url));
    UpdateProgress("Loading config file", 0);
    FetchedText fetched;
    co_await FetchText(url, fetched);
    std::string text = std::move(fetched.text);
    if (!fetched.Ok()) {
        BootLog("Failed to Load Config File: " + engine::LoggedUrl(url) + "\n" + fetched.error);
        co_await engine::Seconds{LIST_RETRY_SECONDS};
        // A new, independent sequence, with a new URL and a new time.
        StartRoutine(LoadConfig());
        co_return;
    }
    UpdateProgress("Loading config file", 1);
    BootLog("Load config finish\n" + text);
    GameConfig::Set(text);
    int32_t channel = GameConfig::GetInt("GAMECHANNEL");
    GameConst::GAMECHANNEL = channel == 0 ? 1 : channel;
    GameConst::LogState = GameConfig::GetInt("LogState") == 1;
    GameConst::GameState = GameConfig::GetInt("GameVersion") == 0;
    GameConst::OpenAddAsset = GameConfig::GetInt("AddAsset") == 1;

    // The preload screen's mediator shows or hides its loading parts; with no screen up nobody listens.
    facade->SendNotification(std::string(Notice::PRELOAD_LOADING), !GameConst::GameState);
    if (GameConst::GameState) {
        UpdateVersionFinish();
        co_return;
    }
    co_await ExtractStream();
}

// ---- First-run extraction ----

engine::Routine MainGameMgr::ExtractStream() {
    engine::StoredSettings* settings = GameConst::Settings();
    const std::string marker = settings != nullptr ? settings->GetString("Version") : std::string();
    if (marker == GameConst::AppVersion) {
        co_await CheckVersion();
        co_return;
    }
    UpdateProgress("Extracting files", 0);
    while (true) {
        auto shared = std::make_shared<ExtractProgress>();
        ThreadGameMgr* worker = facade->GetManager<ThreadGameMgr>();
        if (worker == nullptr) {
            BootError("Boot stopped: no ThreadGameMgr to copy the packaged resources");
            co_return;
        }
        // The receiver holds the state, so a worker that reports late never writes into freed memory.
        worker->AddEvent(ThreadEvent{std::string(Notice::EXTRACT_STREAM), {std::string(), GameConst::CachePath()}},
                         [shared](const NotiData& data) {
                             if (data.evName == Notice::EXTRACT_UPDATE) {
                                 if (const auto* value = std::any_cast<float>(&data.evParam))
                                     shared->progress.store(*value);
                             } else if (data.evName == Notice::EXTRACT_FINISH) {
                                 shared->finished.store(true);
                             } else if (data.evName == ThreadGameMgr::EXTRACT_FAILED) {
                                 shared->failed.store(true);
                             }
                         });
        while (!shared->finished.load() && !shared->failed.load()) {
            UpdateProgress("Extracting files", shared->progress.load());
            co_await engine::EndOfFrame{};
        }
        if (shared->finished.load()) break;
        // The worker logged the error; copying again later beats waiting for ever.
        co_await engine::Seconds{LIST_RETRY_SECONDS};
    }
    // Looked up again: the settings may have been replaced while the copy ran.
    if (engine::StoredSettings* stored = GameConst::Settings()) stored->SetString("Version", GameConst::AppVersion);
    BootLog("Extract zip file finish.");
    UpdateProgress("Extract finish", 1);
    co_await CheckVersion();
}

} // namespace skiff::host
