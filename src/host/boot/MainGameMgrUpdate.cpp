// The version check: fetch the two remote lists, compare them with the cache, download what differs one
// file at a time, record the applied lists (the commit points) and finish the boot.
#include "host/boot/MainGameMgr.h"

#include "engine/io/WebRequestAwait.h"
#include "host/boot/BootLog.h"
#include "host/boot/FileDownload.h"
#include "host/boot/PartFile.h"
#include "host/boot/RequestStamp.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

// The temporary name of a file the version check downloads (one download runs at a time).
constexpr std::string_view DOWNLOAD_SUFFIX = ".download";
constexpr float LIST_RETRY_SECONDS = 3;
constexpr float FILE_RETRY_SECONDS = 2;
// The cached lists are the host's own files; anything past this size is not one of them.
constexpr uintmax_t MAX_CACHED_LIST_BYTES = 256ull * 1024 * 1024;

// Decodes a cached list when it exists. A cached list that cannot be read or decoded is dropped with a
// warning: the comparison then checks every cached file by its MD5, which repairs whatever went wrong,
// where stopping would leave the game unable to start until it is reinstalled.
VersionList LoadCachedList(const std::string& path) {
    VersionList list;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return list;
    uintmax_t size = fs::file_size(path, error);
    std::string text;
    if (!error && size <= MAX_CACHED_LIST_BYTES) {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.bad() && text.size() == size) {
            if (DecodeVersionFile(text, list).Ok()) return list;
        }
    }
    BootWarning("the cached version list " + path + " is unusable; every cached file is checked by its MD5");
    return VersionList{};
}

float Fraction(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0.0f : static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
}

// Sum of the listed sizes of `names`. A name without a size counts as 0 (with a warning), so the
// progress is off by that file but the download still happens.
uint64_t SizeOf(const std::vector<std::string>& names, const VersionList& list) {
    uint64_t total = 0;
    for (const auto& name : names) {
        const VersionList::Entry* entry = list.Find(name);
        if (entry == nullptr || !entry->hasSize) {
            BootWarning("version list: '" + LoggedName(name) + "' has no size; its progress counts as 0");
            continue;
        }
        total += entry->size;
    }
    return total;
}

std::string_view HashOf(const VersionList& list, const std::string& name) {
    const VersionList::Entry* entry = list.Find(name);
    return entry != nullptr ? entry->hash : std::string_view();
}

} // namespace

engine::Routine MainGameMgr::CheckVersion() {
    const std::string cache = GameConst::CachePath();
    const std::string gameListPath = cache + std::string(GameConst::FileData);
    const std::string dataListPath = cache + std::string(GameConst::FileDataTxt);
    VersionList remoteGame, remoteData;
    std::string remoteGameText, remoteDataText;
    std::vector<std::string> gameFiles, dataFiles;

    // A failed list fetch starts the whole check again after 3 seconds; a loop rather than a nested
    // sequence, so a server that stays down for hours costs no memory.
    while (true) {
        remoteGame = VersionList{};
        remoteData = VersionList{};
        gameFiles.clear();
        dataFiles.clear();

        UpdateProgress("Check game version", 1);
        VersionList cachedGame = LoadCachedList(gameListPath);
        std::error_code folderError;
        if (!fs::exists(cache, folderError)) fs::create_directories(cache, folderError);

        const std::string url1 = GameConst::ResourcsePath() + std::string(GameConst::FileData) + NoCacheSuffix();
        BootLog("check game version: " + url1);
        std::string error;
        {
            auto request = engine::WebRequest::Get(url1);
            co_await request;
            if (request.Failed())
                error = request.Error().empty() ? "request failed" : request.Error();
            else
                remoteGameText = request.Text();
        }
        if (!error.empty()) {
            UpdateProgress("Failed to check game version:" + error, 0);
            BootLog("Failed to load version file: " + url1 + "\n" + error);
            co_await engine::Seconds{LIST_RETRY_SECONDS};
            continue;
        }
        if (auto decoded = DecodeVersionFile(remoteGameText, remoteGame); !decoded) {
            BootError("Boot stopped: " + url1 + ": " + decoded.ErrorText());
            co_return;
        }
        if (auto compared = CompareVersionFile(cachedGame, remoteGame, gameFiles); !compared) {
            BootError("Boot stopped: " + compared.ErrorText());
            co_return;
        }

        UpdateProgress("Check config version", 1);
        VersionList cachedData = LoadCachedList(dataListPath);
        const std::string url2 = GameConst::DataResPath() + std::string(GameConst::FileDataTxt) + NoCacheSuffix();
        BootLog("check data version: " + url2);
        {
            auto request = engine::WebRequest::Get(url2);
            co_await request;
            if (request.Failed())
                error = request.Error().empty() ? "request failed" : request.Error();
            else
                remoteDataText = request.Text();
        }
        if (!error.empty()) {
            UpdateProgress("Failed to check config version:" + error, 0);
            BootLog("Failed to load data version file: " + url2 + "\n" + error);
            co_await engine::Seconds{LIST_RETRY_SECONDS};
            continue;
        }
        if (auto decoded = DecodeVersionFile(remoteDataText, remoteData); !decoded) {
            BootError("Boot stopped: " + url2 + ": " + decoded.ErrorText());
            co_return;
        }
        if (auto compared = CompareDataVersionFile(cachedData, remoteData, dataFiles); !compared) {
            BootError("Boot stopped: " + compared.ErrorText());
            co_return;
        }
        break;
    }

    if (gameFiles.empty() && dataFiles.empty()) {
        UpdateVersionFinish();
        co_return;
    }

    const uint64_t totalBytes = SizeOf(gameFiles, remoteGame) + SizeOf(dataFiles, remoteData);
    const auto totalKB = static_cast<int32_t>(totalBytes / 1024);
    BootLog("Total Download Bytes: " + std::to_string(totalBytes / 1024) + " KB...");
    uint64_t doneBytes = 0;

    // ---- Game files: each retried after 2 seconds until it arrives ----
    for (const std::string& name : gameFiles) {
        while (true) {
            const std::string url = GameConst::ResourcsePath() + name + NoCacheSuffix();
            BootLog("Update file: " + url);
            FileDownload download(url, cache + name, HashOf(remoteGame, name), DOWNLOAD_SUFFIX);
            while (true) {
                bool ended = download.Poll();
                uint64_t now = doneBytes + download.DownloadedBytes();
                UpdateProgress("Update file: " + std::to_string(now / 1024) + "KB/" + std::to_string(totalKB) + "KB  ",
                               Fraction(now, totalBytes));
                if (ended) break;
                co_await engine::NextFrame{};
            }
            if (download.Succeeded()) {
                doneBytes += download.DownloadedBytes();
                break;
            }
            UpdateProgress("Failed to update: " + name, 0);
            BootLog("Failed to load '" + url + "'.\n" + download.Error());
            co_await engine::Seconds{FILE_RETRY_SECONDS};
        }
    }
    // The first commit point: every game file of the list is in place.
    if (auto written = WriteFileAtomically(gameListPath, remoteGameText, Durability::Flushed); !written)
        BootWarning("cannot record the game version list: " + written.ErrorText());

    // ---- Data files: a failure stops the boot ----
    for (const std::string& name : dataFiles) {
        const std::string url = GameConst::DataResPath() + name + NoCacheSuffix();
        BootLog("Update file: " + url);
        FileDownload download(url, cache + name, HashOf(remoteData, name), DOWNLOAD_SUFFIX);
        while (true) {
            bool ended = download.Poll();
            UpdateProgress("Update config", Fraction(doneBytes + download.DownloadedBytes(), totalBytes));
            if (ended) break;
            co_await engine::NextFrame{};
        }
        if (!download.Succeeded()) {
            UpdateProgress("Failed to update: " + name, 0);
            BootLog("Failed to load '" + url + "', update stop.\n" + download.Error());
            co_return;
        }
        doneBytes += download.DownloadedBytes();
    }
    // The second commit point.
    if (auto written = WriteFileAtomically(dataListPath, remoteDataText, Durability::Flushed); !written)
        BootWarning("cannot record the data version list: " + written.ErrorText());

    UpdateVersionFinish();
}

void MainGameMgr::UpdateVersionFinish() {
    BootLog("Check version finish...");
    if (Links().collectGarbage) Links().collectGarbage();
    UpdateProgress("Update complete", 1);
    facade->SendNotification(std::string(Notice::STARTUP));
}

} // namespace skiff::host
