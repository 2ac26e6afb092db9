// The version check: fetch the two remote lists, compare them with the cache, download what differs one
// file at a time, record the applied lists (the commit points) and finish the boot.
#include "host/boot/MainGameMgr.h"

#include "engine/io/LoggedUrl.h"
#include "engine/loop/Routine.h"
#include "host/boot/BootLog.h"
#include "host/boot/BootTransfer.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/CacheIndexKeeper.h"
#include "host/boot/CacheUpkeep.h"
#include "host/boot/CachedList.h"
#include "host/boot/DigestMemo.h"
#include "host/boot/DownloadQueue.h"
#include "host/boot/PartFile.h"
#include "host/boot/RequestStamp.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "host/resources/AssetGameMgr.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <unordered_set>

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MEGABYTE = 1024 * 1024;

float Fraction(uint64_t part, uint64_t whole) {
    return whole == 0 ? 0.0f : static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
}

// Sum of the listed sizes of `names`. A name without a size counts as 0 (with a warning, the first few
// only), so the progress is off by that file but the download still happens.
uint64_t SizeOf(const std::vector<std::string>& names, const VersionList& list) {
    uint64_t total = 0;
    CappedWarnings unsized("listed files without a size");
    for (const auto& name : names) {
        const VersionList::Entry* entry = list.Find(name);
        if (entry == nullptr || !entry->hasSize) {
            unsized.Warn("version list: '" + LoggedName(name) + "' has no size; its progress counts as 0");
            continue;
        }
        total += entry->size;
    }
    return total;
}

std::vector<QueuedFile> QueueOf(const std::vector<std::string>& names, const VersionList& list,
                                const std::string& remoteFolder, const std::string& cache) {
    std::vector<QueuedFile> files;
    files.reserve(names.size());
    for (const auto& name : names) {
        QueuedFile file;
        file.urlBase = remoteFolder + name;
        file.name = name;
        file.target = cache + name;
        if (const VersionList::Entry* entry = list.Find(name)) {
            file.hash = std::string(entry->hash);
            if (entry->hasSize) file.size = entry->size;
        }
        files.push_back(std::move(file));
    }
    return files;
}

// Requests a download list may have in flight at once: the remote configuration's "ParallelDownloads"
// (1 when absent; at most 16). One keeps the order of requests the boot has always had.
unsigned ParallelDownloads() {
    constexpr int32_t MOST = 16;
    int32_t wanted = GameConfig::GetInt("ParallelDownloads");
    return static_cast<unsigned>(std::clamp<int32_t>(wanted, 1, MOST));
}

// Before the first file of a download list replaces its cached copy, the cached list stops vouching for
// every entry of that download list: a crash, and a server that has gone back to older files meanwhile,
// must never leave a newer file standing behind an old list's word. Runs once per list; afterwards the
// cached list is the old one minus those entries, written atomically and flushed.
class ListGuard {
public:
    ListGuard(std::string path, const CachedList& cached, const std::vector<std::string>& downloads)
        : mPath(std::move(path)), mCached(cached) {
        for (const auto& name : downloads)
            if (cached.Entries().Contains(name)) mDropped.insert(name);
    }

    // The text of an error when the cached list could not be pruned; empty when it is done.
    std::string BeforeReplace() {
        if (mDone || mDropped.empty()) return {};
        std::string pruned = ListTextWithout(
            mCached.Entries().Text(), [&](std::string_view name) { return mDropped.contains(std::string(name)); });
        if (auto written = WriteFileAtomically(mPath, pruned, Durability::Flushed); !written)
            return "cannot update the cached list " + mPath + ": " + written.ErrorText();
        mDone = true;
        return {};
    }

private:
    std::string mPath;
    const CachedList& mCached;
    std::unordered_set<std::string> mDropped;
    bool mDone = false;
};

// Records a list the cache now matches: every file written so far is made durable first, so a power cut
// can never leave the list vouching for bytes that never reached the disk. `flush` is false only when
// nothing was written since the last such flush.
void CommitList(const std::string& cache, const std::string& path, std::string_view text, const char* what,
                bool flush = true) {
    if (auto synced = flush ? SyncFileSystemOf(cache) : engine::Result<void>{}; !synced)
        BootWarning(synced.ErrorText());
    if (auto written = WriteFileAtomically(path, text, Durability::Flushed); !written)
        BootWarning(std::string("cannot record the ") + what + " version list: " + written.ErrorText());
}

// Lists at least this long are compared on a thread of their own while frames go on.
constexpr size_t BACKGROUND_COMPARE_MIN = 10000;

// Runs a comparison; `error` receives its failure. A long list is compared on a thread of its own, polled
// once a frame, so the preload screen never freezes on it. The names it flags are gathered as views into
// the remote list and handed to `flagAll` afterwards in one piece, on the main thread and in their order.
// The decisions are the comparison's own.
engine::Routine CompareAcrossFrames(CompareOptions options, size_t entries,
                                    std::function<engine::Result<void>(const CompareOptions&)> compare,
                                    std::function<void(std::vector<std::string_view>)> flagAll, std::string& error) {
    error.clear();
    auto flagged = std::make_shared<std::vector<std::string_view>>();
    if (options.addAssetFlag) {
        flagged->reserve(entries);
        options.addAssetFlag = [flagged](std::string_view name) { flagged->push_back(name); };
    }
    engine::Result<void> compared;
    if (entries < BACKGROUND_COMPARE_MIN) {
        compared = compare(options);
    } else {
        auto running = std::async(std::launch::async, [compare, options] { return compare(options); });
        while (running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame{};
        compared = running.get();
    }
    if (options.addAssetFlag && flagAll) flagAll(std::move(*flagged));
    if (!compared) error = compared.ErrorText();
}

// Runs `work` (a check of `entries` entries) on a thread of its own when the list is long, polled once a
// frame, as CompareAcrossFrames runs a comparison.
engine::Routine RunAcrossFrames(size_t entries, std::function<void()> work) {
    if (entries < BACKGROUND_COMPARE_MIN) {
        work();
        co_return;
    }
    auto running = std::async(std::launch::async, work);
    while (running.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await engine::NextFrame{};
    running.get();
}

// Compares a changed list: the cached list settled against the decoded remote one, the saved index and
// digest memo of that list used and brought up to date, and what the index now knows handed to the
// keeper. `error` receives the comparison's failure.
engine::Routine
CompareChangedList(CompareOptions options, std::string_view listName, const std::string& cache, CachedList& cached,
                   const VersionList& remote, CacheIndexKeeper& keeper, size_t& currentByDigest,
                   std::function<engine::Result<void>(const CompareOptions&, const VersionList& local)> compare,
                   std::function<void(std::vector<std::string_view>)> flagAll, std::string& error) {
    const VersionList& local = cached.Settle(remote);
    CacheIndex index = cached.OpenIndex(cache, listName);
    DigestMemo digests = DigestMemo::Open(cache, listName);
    options.currentByDigest = &currentByDigest;
    options.index = &index;
    options.digests = &digests;
    co_await CompareAcrossFrames(
        options, remote.Size(), [&](const CompareOptions& use) { return compare(use, local); }, std::move(flagAll),
        error);
    index.Save();
    digests.Save();
    keeper.Know(listName, index, local);
}

// A fetched list whose cached copy has the same bytes may be decided without decoding it; it is then
// decoded only if something later needs its entries.
struct FetchedList {
    std::shared_ptr<const std::string> text;
    VersionList list;
    bool decoded = false;

    std::string_view Text() const { return text != nullptr ? std::string_view(*text) : std::string_view(); }
    engine::Result<void> Decode() {
        if (decoded) return {};
        decoded = true;
        return list.Decode(text);
    }
    // For the sweep: a list decided without decoding was decoded cleanly before, so this cannot fail; if
    // it ever did, every name counts as listed and nothing is removed.
    bool Contains(std::string_view name) {
        if (!Decode()) return true;
        return list.Contains(name);
    }
};

// After the check's last change to the cache: the indexes of the lists it now holds, carried past this
// check's own writes, so the next check believes them without surveying the folder.
engine::Routine SealCacheIndexes(CacheIndexKeeper& keeper, const FetchedList& game, const std::string& gamePath,
                                 const FetchedList& data, const std::string& dataPath) {
    std::vector<CacheIndexKeeper::FinalList> lists = {
        {std::string(GameConst::FileData), gamePath, game.decoded ? &game.list : nullptr},
        {std::string(GameConst::FileDataTxt), dataPath, data.decoded ? &data.list : nullptr},
    };
    co_await RunAcrossFrames(game.list.Size() + data.list.Size(), [&] { keeper.Seal(lists); });
}

} // namespace

engine::Routine MainGameMgr::CheckVersion() {
    const std::string cache = GameConst::CachePath();
    const std::string gameListPath = cache + std::string(GameConst::FileData);
    const std::string dataListPath = cache + std::string(GameConst::FileDataTxt);
    FetchedList remoteGame, remoteData;
    CachedList cachedGame, cachedData;
    std::vector<std::string> gameFiles, dataFiles;
    size_t gameByDigest = 0, dataByDigest = 0;
    CacheIndexKeeper indexKeeper;

    // A failed list fetch starts the whole check again after 3 seconds; a loop rather than a nested
    // sequence, so a server that stays down for hours costs no memory.
    while (true) {
        remoteGame = FetchedList{};
        remoteData = FetchedList{};
        gameFiles.clear();
        dataFiles.clear();
        gameByDigest = dataByDigest = 0;

        UpdateProgress("Check game version", 1); // sic: the label players see
        cachedGame = CachedList::Read(gameListPath);
        std::error_code folderError;
        if (!fs::exists(cache, folderError)) fs::create_directories(cache, folderError);
        indexKeeper.Begin(cache);

        const std::string url1 = GameConst::ResourcsePath() + std::string(GameConst::FileData) + NoCacheSuffix();
        BootLog("check game version: " + engine::LoggedUrl(url1)); // sic: log readers
        FetchedText fetched;
        co_await FetchText(url1, fetched);
        if (!fetched.Ok()) {
            UpdateProgress("Failed to check game version:" + fetched.error, 0); // sic: the label players see
            // sic: log readers
            BootLog("Failed to load version file: " + engine::LoggedUrl(url1) + "\n" + fetched.error);
            co_await engine::Seconds{LIST_RETRY_SECONDS};
            continue;
        }
        remoteGame.text = std::make_shared<const std::string>(std::move(fetched.text));
        CompareOptions options = CurrentCompareOptions();
        // An unchanged list over a cache the index vouches for is decided from its text alone.
        bool gameDecided = false;
        if (cachedGame.SameText(remoteGame.Text())) {
            CacheIndex saved = cachedGame.OpenSavedIndex(cache, GameConst::FileData);
            std::vector<std::string_view> names;
            co_await RunAcrossFrames(saved.Size(), [&] {
                gameDecided = CompareUnchangedVersionFile(options, remoteGame.Text(), saved,
                                                          options.addAssetFlag ? &names : nullptr);
            });
            if (gameDecided && options.addAssetFlag)
                if (AssetGameMgr* assets = facade->GetManager<AssetGameMgr>())
                    assets->AddAssetFlags(remoteGame.text, std::move(names));
            if (gameDecided) indexKeeper.Know(GameConst::FileData, saved, remoteGame.text);
        }
        if (!gameDecided) {
            if (auto decoded = remoteGame.Decode(); !decoded) {
                BootError("Boot stopped: " + engine::LoggedUrl(url1) + ": " + decoded.ErrorText());
                co_return;
            }
            std::string compareError;
            co_await CompareChangedList(
                options, GameConst::FileData, cache, cachedGame, remoteGame.list, indexKeeper, gameByDigest,
                [&](const CompareOptions& use, const VersionList& local) {
                    return host::CompareVersionFile(use, local, remoteGame.list, gameFiles);
                },
                [&](std::vector<std::string_view> names) {
                    if (AssetGameMgr* assets = facade->GetManager<AssetGameMgr>())
                        assets->AddAssetFlags(remoteGame.list.SharedText(), std::move(names));
                },
                compareError);
            if (!compareError.empty()) {
                BootError("Boot stopped: " + compareError);
                co_return;
            }
        }

        UpdateProgress("Check config version", 1); // sic: the label players see
        cachedData = CachedList::Read(dataListPath);
        const std::string url2 = GameConst::DataResPath() + std::string(GameConst::FileDataTxt) + NoCacheSuffix();
        BootLog("check data version: " + engine::LoggedUrl(url2)); // sic: log readers
        co_await FetchText(url2, fetched);
        if (!fetched.Ok()) {
            UpdateProgress("Failed to check config version:" + fetched.error, 0); // sic: the label players see
            // sic: log readers
            BootLog("Failed to load data version file: " + engine::LoggedUrl(url2) + "\n" + fetched.error);
            co_await engine::Seconds{LIST_RETRY_SECONDS};
            continue;
        }
        remoteData.text = std::make_shared<const std::string>(std::move(fetched.text));
        bool dataDecided = false;
        if (cachedData.SameText(remoteData.Text())) {
            CacheIndex saved = cachedData.OpenSavedIndex(cache, GameConst::FileDataTxt);
            co_await RunAcrossFrames(saved.Size(), [&] {
                dataDecided = CompareUnchangedDataVersionFile(options, remoteData.Text(), saved);
            });
            if (dataDecided) indexKeeper.Know(GameConst::FileDataTxt, saved, remoteData.text);
        }
        if (!dataDecided) {
            if (auto decoded = remoteData.Decode(); !decoded) {
                BootError("Boot stopped: " + engine::LoggedUrl(url2) + ": " + decoded.ErrorText());
                co_return;
            }
            std::string compareError;
            co_await CompareChangedList(
                options, GameConst::FileDataTxt, cache, cachedData, remoteData.list, indexKeeper, dataByDigest,
                [&](const CompareOptions& use, const VersionList& local) {
                    return host::CompareDataVersionFile(use, local, remoteData.list, dataFiles);
                },
                nullptr, compareError);
            if (!compareError.empty()) {
                BootError("Boot stopped: " + compareError);
                co_return;
            }
        }
        break;
    }

    // What an interrupted run left behind goes before anything new is written. A listed name keeps its
    // file whatever it ends in.
    if (size_t swept = SweepTemporaryFiles(
            cache, [&](std::string_view name) { return remoteGame.Contains(name) || remoteData.Contains(name); });
        swept > 0)
        BootWarning("removed " + std::to_string(swept) + " temporary files an interrupted update left in the cache");

    if (gameFiles.empty() && dataFiles.empty()) {
        // Files found current by their digest but not vouched for by the cached list mean the list was
        // lost or cut short (a crash inside its commit, a repair): record the list they match, or every
        // later start would hash them all again.
        if (gameByDigest > 0) CommitList(cache, gameListPath, remoteGame.Text(), "game");
        if (dataByDigest > 0) CommitList(cache, dataListPath, remoteData.Text(), "data");
        co_await SealCacheIndexes(indexKeeper, remoteGame, gameListPath, remoteData, dataListPath);
        UpdateVersionFinish();
        co_return;
    }

    const uint64_t totalBytes = SizeOf(gameFiles, remoteGame.list) + SizeOf(dataFiles, remoteData.list);
    const auto totalKB = static_cast<int32_t>(totalBytes / 1024);
    BootLog("Total Download Bytes: " + std::to_string(totalBytes / 1024) + " KB..."); // sic: log readers

    // Nothing is half-written onto a full disk: the player is told, and the check goes on once the space
    // is there.
    for (bool warned = false;; warned = true) {
        std::optional<uint64_t> free = FreeBytesOf(cache);
        if (!free || *free >= totalBytes) break;
        const std::string needed = std::to_string((totalBytes + MEGABYTE - 1) / MEGABYTE);
        UpdateProgress(
            "Not enough free space: " + needed + " MB needed, " + std::to_string(*free / MEGABYTE) + " MB free", 0);
        if (!warned)
            BootWarning("the update needs " + std::to_string(totalBytes) + " bytes and the cache has " +
                        std::to_string(*free) + " free; waiting for space");
        co_await engine::Seconds{LIST_RETRY_SECONDS};
    }
    uint64_t doneBytes = 0;
    const unsigned parallel = ParallelDownloads();

    // A failure that no retry can mend (a name the file system cannot hold, a full disk) stops the update
    // once, like a failed data file, instead of retrying for ever.
    bool stoppedLocally = false;
    auto stopOnLocalFailure = [&](const std::string& name, const std::string& url, const std::string& error) {
        stoppedLocally = true;
        UpdateProgress("Failed to save: " + LoggedName(name), 0);
        BootError("Cannot save '" + engine::LoggedUrl(url) + "', update stop.\n" + error); // sic: log readers
    };
    // sic: log readers
    auto logStart = [](const std::string& url) { BootLog("Update file: " + engine::LoggedUrl(url)); };
    // The commit point's flush, begun on the web thread as the last file lands, while the main thread
    // waits for the frame that sees it; the commit's own flush then finds little left. Its errors are
    // the commit's to report.
    auto flushEarly = [cache] { (void)SyncFileSystemOf(cache); };

    // ---- Game files: each retried after 2 seconds until it arrives ----
    {
        ListGuard guard(gameListPath, cachedGame, gameFiles);
        DownloadHooks hooks;
        hooks.parallel = parallel;
        hooks.beforeReplace = [&guard] { return guard.BeforeReplace(); };
        hooks.started = logStart;
        hooks.report = [&](uint64_t bytes) {
            // sic: the label players see
            UpdateProgress("Update file: " + std::to_string(bytes / 1024) + "KB/" + std::to_string(totalKB) + "KB  ",
                           Fraction(bytes, totalBytes));
        };
        hooks.failed = [&](const std::string& name, const std::string& url, const std::string& error) {
            UpdateProgress("Failed to update: " + name, 0);                        // sic: the label players see
            BootLog("Failed to load '" + engine::LoggedUrl(url) + "'.\n" + error); // sic: log readers
            return true;
        };
        hooks.failedLocally = stopOnLocalFailure;
        hooks.afterLast = flushEarly;
        DownloadResult result;
        co_await DownloadFiles(QueueOf(gameFiles, remoteGame.list, GameConst::ResourcsePath(), cache), std::move(hooks),
                               result);
        if (!result.complete) co_return;
        doneBytes = result.bytes;
    }
    // The first commit point: every game file of the list is in place.
    CommitList(cache, gameListPath, remoteGame.Text(), "game");

    // ---- Data files: a failure stops the boot ----
    {
        ListGuard guard(dataListPath, cachedData, dataFiles);
        DownloadHooks hooks;
        hooks.parallel = parallel;
        hooks.beforeReplace = [&guard] { return guard.BeforeReplace(); };
        hooks.started = logStart;
        hooks.report = [&](uint64_t bytes) {
            UpdateProgress("Update config", Fraction(doneBytes + bytes, totalBytes)); // sic: the label players see
        };
        hooks.failed = [&](const std::string& name, const std::string& url, const std::string& error) {
            UpdateProgress("Failed to update: " + name, 0); // sic: the label players see
            BootLog("Failed to load '" + engine::LoggedUrl(url) + "', update stop.\n" + error); // sic: log readers
            return false;
        };
        hooks.failedLocally = stopOnLocalFailure;
        hooks.afterLast = flushEarly;
        DownloadResult result;
        co_await DownloadFiles(QueueOf(dataFiles, remoteData.list, GameConst::DataResPath(), cache), std::move(hooks),
                               result);
        if (!result.complete) co_return;
    }
    // The second commit point; the game list's flush already covered everything but the data files.
    CommitList(cache, dataListPath, remoteData.Text(), "data", !dataFiles.empty());

    co_await SealCacheIndexes(indexKeeper, remoteGame, gameListPath, remoteData, dataListPath);
    UpdateVersionFinish();
}

void MainGameMgr::UpdateVersionFinish() {
    BootLog("Check version finish..."); // sic: log readers
    if (Links().collectGarbage) Links().collectGarbage();
    UpdateProgress("Update complete", 1); // sic: the label players see
    facade->SendNotification(std::string(Notice::STARTUP));
}

} // namespace skiff::host
