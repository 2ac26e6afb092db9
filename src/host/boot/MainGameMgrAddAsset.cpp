// The add-asset download the scripts start while the game runs: the list "addfilever.txt", then every
// add-asset bundle missing from the cache, with progress, failures and the end reported to the scripts.
#include "host/boot/MainGameMgr.h"

#include "engine/io/LoggedUrl.h"
#include "host/boot/BootLog.h"
#include "host/boot/BootTransfer.h"
#include "host/boot/RequestStamp.h"
#include "host/core/GameConst.h"

namespace skiff::host {

namespace {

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

    for (const std::string& name : files) {
        while (true) {
            const std::string url = GameConst::ResourcsePath() + name + NoCacheSuffix();
            BootLog("Update file: " + engine::LoggedUrl(url));
            const VersionList::Entry* entry = list.Find(name);
            ListedFile file;
            file.url = url;
            file.target = cache + name;
            file.hash = std::string(entry->hash);
            if (entry->hasSize) file.size = entry->size;
            file.suffix = suffix;
            DownloadOutcome outcome;
            // Paused: nothing reported and completion not looked at; the transfer itself goes on.
            co_await DownloadListedFile(
                std::move(file),
                [&](uint64_t received) {
                    CallScript("gamemgr.addfileprogress", {fraction(doneBytes + received), totalMB});
                },
                [this] { return !AddRequestState; }, outcome);
            if (outcome.ok) {
                doneBytes += outcome.bytes;
                break;
            }
            CallScript("gamemgr.addfilefailed", {name});
            if (outcome.local) {
                // Retrying cannot give the file system a name it cannot hold or free its space.
                BootError("Cannot save '" + engine::LoggedUrl(url) + "', add-asset download stop.\n" + outcome.error);
                co_return;
            }
            BootLog("Failed to load addfile" + engine::LoggedUrl(url) + "'.\n" + outcome.error);
            co_await engine::Seconds{FILE_RETRY_SECONDS};
        }
    }
    CallScript("gamemgr.addfilefinish", {totalMB});
}

} // namespace skiff::host
