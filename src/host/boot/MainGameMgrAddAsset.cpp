// The add-asset download the scripts start while the game runs: the list "addfilever.txt", then every
// add-asset bundle missing from the cache, with progress, failures and the end reported to the scripts.
#include "host/boot/MainGameMgr.h"

#include "engine/io/WebRequestAwait.h"
#include "host/boot/BootLog.h"
#include "host/boot/FileDownload.h"
#include "host/boot/RequestStamp.h"
#include "host/core/GameConst.h"

namespace skiff::host {

namespace {

constexpr float LIST_RETRY_SECONDS = 3;
constexpr float FILE_RETRY_SECONDS = 2;
constexpr uint64_t MEGABYTE = 1024 * 1024;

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
        BootLog("check game addfiledata: " + url);
        std::string error;
        {
            auto request = engine::WebRequest::Get(url);
            co_await request;
            if (request.Failed())
                error = request.Error().empty() ? "request failed" : request.Error();
            else
                text = request.Text();
        }
        if (error.empty()) break;
        CallScript("gamemgr.addfilefailed", {});
        BootLog("Failed to load addfile: " + url + "\n" + error);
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

    for (const std::string& name : files) {
        while (true) {
            const std::string url = GameConst::ResourcsePath() + name + NoCacheSuffix();
            BootLog("Update file: " + url);
            FileDownload download(url, cache + name, list.Find(name)->hash, suffix);
            while (true) {
                // Paused: nothing reported and completion not looked at; the transfer itself goes on.
                if (!AddRequestState) {
                    co_await engine::NextFrame{};
                    continue;
                }
                bool ended = download.Poll();
                CallScript("gamemgr.addfileprogress", {fraction(doneBytes + download.DownloadedBytes()), totalMB});
                if (ended) break;
                co_await engine::NextFrame{};
            }
            if (download.Succeeded()) {
                doneBytes += download.DownloadedBytes();
                break;
            }
            CallScript("gamemgr.addfilefailed", {name});
            BootLog("Failed to load addfile" + url + "'.\n" + download.Error());
            co_await engine::Seconds{FILE_RETRY_SECONDS};
        }
    }
    CallScript("gamemgr.addfilefinish", {totalMB});
}

} // namespace skiff::host
