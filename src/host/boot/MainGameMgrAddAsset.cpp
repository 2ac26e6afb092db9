// The add-asset download the scripts start while the game runs: the list "addfilever.txt", then every
// add-asset bundle missing from the cache, with progress, failures and the end reported to the scripts.
#include "host/boot/MainGameMgr.h"

#include "engine/io/LoggedUrl.h"
#include "host/boot/BootLog.h"
#include "host/boot/BootTransfer.h"
#include "host/boot/CacheIndexKeeper.h"
#include "host/boot/DownloadQueue.h"
#include "host/boot/RequestStamp.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace skiff::host {

namespace {

constexpr uint64_t MEGABYTE = 1024 * 1024;

const std::string_view CACHED_LISTS[] = {GameConst::FileData, GameConst::FileDataTxt};

// Starts carrying the believed indexes of the cached lists past this run's downloads.
void KeepIndexes(CacheIndexKeeper& keeper, const std::string& cache) {
    keeper.Begin(cache);
    for (std::string_view name : CACHED_LISTS) {
        std::optional<FileIdentity> list = IdentityOfPath(cache + std::string(name));
        if (!list) continue;
        CacheIndex saved = CacheIndex::OpenSaved(cache, name, *list);
        if (saved.Trusted()) keeper.Know(name, saved, *list);
    }
}

// After the run's last download: the indexes recorded again on a thread of their own, polled once a frame
// (the lists may be long, and the game goes on).
engine::Routine SealIndexes(CacheIndexKeeper& keeper, const std::string& cache) {
    std::vector<CacheIndexKeeper::FinalList> lists;
    for (std::string_view name : CACHED_LISTS) lists.push_back({std::string(name), cache + std::string(name), nullptr});
    auto sealing = std::async(std::launch::async, [&] { keeper.Seal(lists); });
    while (sealing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame{};
    sealing.get();
}

} // namespace

void MainGameMgr::CheckGameAddAsset() { StartRoutine(StartAddAsset(), "StartAddAsset"); }

engine::Routine MainGameMgr::StartAddAsset() {
    // Each run downloads into temporary files of its own, so two runs fetching one bundle never write
    // into the same file; the second one to finish replaces the first one's identical copy.
    const std::string suffix = ".add" + std::to_string(++mAddAssetRuns) + ".download";
    const std::string cache = GameConst::CachePath();

    std::string text;
    while (true) {
        const std::string url = GameConst::ResourcsePath() + std::string(GameConst::AddFileData) + NoCacheSuffix();
        BootLog("check game addfiledata: " + engine::LoggedUrl(url));
        FetchedText fetched;
        co_await FetchText(url, fetched);
        if (fetched.Ok()) {
            text = std::move(fetched.text);
            break;
        }
        CallScript("gamemgr.addfilefailed", {});
        BootLog("Failed to load addfile: " + engine::LoggedUrl(url) + "\n" + fetched.error);
        // A loop rather than a nested sequence: retries for hours cost no memory.
        co_await engine::Seconds{LIST_RETRY_SECONDS};
    }

    VersionList list;
    if (auto decoded = DecodeVersionFile(text, list); !decoded) {
        BootError("Add-asset download stopped: " + decoded.ErrorText());
        co_return;
    }
    std::vector<std::string> files;
    CompareAddFile(list, files);

    uint64_t allBytes = 0;
    for (const auto& entry : list) allBytes += entry.size;
    const auto totalMB = static_cast<int32_t>(allBytes / MEGABYTE);
    if (files.empty()) {
        CallScript("gamemgr.addfilefinish", {totalMB});
        co_return;
    }

    uint64_t todoBytes = 0;
    for (const auto& name : files) todoBytes += list.Find(name)->size;
    BootLog("Total Download Bytes: " + std::to_string(todoBytes / 1024) + " KB...");
    BootLog("Total Download allBytes: " + std::to_string(allBytes / 1024) + " KB...");
    uint64_t doneBytes = allBytes - todoBytes;
    auto fraction = [&](uint64_t bytes) {
        return allBytes == 0 ? 0.0f : static_cast<float>(static_cast<double>(bytes) / static_cast<double>(allBytes));
    };

    std::vector<QueuedFile> queued;
    for (const std::string& name : files) {
        const VersionList::Entry* entry = list.Find(name);
        QueuedFile file;
        file.urlBase = GameConst::ResourcsePath() + name;
        file.name = name;
        file.target = cache + name;
        file.hash = std::string(entry->hash);
        if (entry->hasSize) file.size = entry->size;
        queued.push_back(std::move(file));
    }
    DownloadHooks hooks;
    hooks.parallel = static_cast<unsigned>(std::clamp<int32_t>(GameConfig::GetInt("ParallelDownloads"), 1, 16));
    hooks.suffix = suffix;
    // Paused: nothing reported and completion not looked at; the transfer itself goes on.
    hooks.paused = [this] { return !AddRequestState; };
    hooks.started = [](const std::string& url) { BootLog("Update file: " + engine::LoggedUrl(url)); };
    hooks.report = [&](uint64_t bytes) {
        CallScript("gamemgr.addfileprogress", {fraction(doneBytes + bytes), totalMB});
    };
    hooks.failed = [this](const std::string& name, const std::string& url, const std::string& error) {
        CallScript("gamemgr.addfilefailed", {name});
        BootLog("Failed to load addfile" + engine::LoggedUrl(url) + "'.\n" + error);
        return true;
    };
    // Retrying cannot give the file system a name it cannot hold or free its space.
    hooks.failedLocally = [this](const std::string& name, const std::string& url, const std::string& error) {
        CallScript("gamemgr.addfilefailed", {name});
        BootError("Cannot save '" + engine::LoggedUrl(url) + "', add-asset download stop.\n" + error);
    };
    CacheIndexKeeper indexKeeper;
    KeepIndexes(indexKeeper, cache);
    DownloadResult result;
    co_await DownloadFiles(std::move(queued), std::move(hooks), result);
    co_await SealIndexes(indexKeeper, cache);
    if (!result.complete) co_return;
    CallScript("gamemgr.addfilefinish", {totalMB});
}

} // namespace skiff::host
