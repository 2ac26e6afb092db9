// The web-side download queue: transfers chained from the web thread's done callbacks, files put in
// place in list order under one lock, and a snapshot of it all for the main thread's poll.
#include "host/boot/DownloadQueue.h"

#include "engine/io/WebRequest.h"
#include "engine/io/WebService.h"
#include "host/boot/RequestStamp.h"
#include "host/boot/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

// How far ahead of the first file not yet in place requests may run, in multiples of the parallel
// count: bounds the verified files that wait in temporary files for a slow one before them.
constexpr size_t LOOKAHEAD_PER_REQUEST = 4;

bool IsMd5Text(std::string_view hash) {
    if (hash.size() != 32) return false;
    for (char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// The digest a body must have: the listed MD5 in lower case; a hash that is no MD5 text stays as it is
// and so matches no body.
std::string ExpectedDigest(const std::string& hash) {
    std::string digest = hash;
    if (IsMd5Text(digest))
        for (char& c : digest)
            if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return digest;
}

enum class Stage { Waiting, Running, Verified, Failed, Placed };

struct Slot {
    Stage stage = Stage::Waiting;
    std::optional<engine::WebRequest> request; // while Running, once started
    std::string url;
    std::string temporary; // where a body waits, verified, for its turn: "<target><suffix>.part"
    uint64_t bytes = 0;
    std::string error;
    bool local = false;
};

} // namespace

struct DownloadQueue::Impl : std::enable_shared_from_this<Impl> {
    std::mutex mutex;
    std::vector<QueuedFile> files;
    std::vector<Slot> slots;
    std::string suffix;
    unsigned parallel = 1;
    unsigned lanes = 1;                  // web threads the transfers are spread over
    std::atomic<unsigned> startCount{0}; // requests started, for the lane of the next
    std::function<std::string()> beforeReplace;
    std::function<void()> afterLast;
    bool afterLastDue = false; // every file is in place; afterLast has been or is being run
    size_t placed = 0;
    uint64_t placedBytes = 0;
    size_t nextToStart = 0;
    size_t running = 0;
    bool paused = false;
    bool stopped = false;
    std::vector<std::string> startedUrls;

    // Under the lock: settles finished transfers, puts verified files in place in order, and marks the
    // slots to start next (returned; they are started outside the lock).
    std::vector<size_t> Advance();
    void Settle(Slot& slot, const QueuedFile& file);
    // Outside the lock.
    void Start(const std::vector<size_t>& indexes);
    // Under the lock, after Advance: true once, when the last file has just been put in place.
    bool TakeAllPlaced() {
        if (afterLastDue || placed < slots.size()) return false;
        afterLastDue = true;
        return true;
    }
    // Outside the lock.
    void RunAfterLast(bool due) {
        if (due && afterLast) afterLast();
    }
    void OnDone() {
        std::vector<size_t> next;
        bool last = false;
        {
            std::lock_guard lock(mutex);
            if (stopped) return;
            next = Advance();
            last = TakeAllPlaced();
        }
        RunAfterLast(last);
        Start(next);
    }
};

void DownloadQueue::Impl::Settle(Slot& slot, const QueuedFile& file) {
    engine::WebRequest& request = *slot.request;
    --running;
    slot.bytes = request.DownloadedBytes();
    if (request.Failed()) {
        slot.stage = Stage::Failed;
        slot.error = request.Error().empty() ? "download failed" : request.Error();
        slot.local = request.IsLocalError();
    } else if (std::string expected = ExpectedDigest(file.hash); request.Md5() != expected) {
        // A listed hash that is no MD5 text matches no body: unchecked bytes are never put in place.
        slot.stage = Stage::Failed;
        slot.error = "the body's MD5 " + request.Md5() + " is not the listed " + expected;
        slot.local = false;
        std::error_code ignored;
        fs::remove(slot.temporary, ignored);
    } else {
        slot.stage = Stage::Verified;
    }
    slot.request.reset();
}

std::vector<size_t> DownloadQueue::Impl::Advance() {
    for (size_t index = placed; index < nextToStart; ++index) {
        Slot& slot = slots[index];
        if (slot.stage == Stage::Running && slot.request && slot.request->IsDone()) Settle(slot, files[index]);
    }
    while (!paused && placed < slots.size() && slots[placed].stage == Stage::Verified) {
        Slot& slot = slots[placed];
        std::string refused = beforeReplace ? beforeReplace() : std::string();
        std::error_code error;
        if (refused.empty()) fs::rename(slot.temporary, files[placed].target, error);
        if (!refused.empty() || error) {
            slot.stage = Stage::Failed;
            slot.local = true;
            slot.error =
                !refused.empty() ? refused : "cannot move '" + slot.temporary + "' into place: " + error.message();
            fs::remove(slot.temporary, error);
            break;
        }
        slot.stage = Stage::Placed;
        placedBytes += slot.bytes;
        ++placed;
    }
    std::vector<size_t> start;
    if (paused) return start;
    for (size_t index = placed; index < nextToStart; ++index)
        if (slots[index].stage == Stage::Failed) return start; // nothing new until the failure is retried
    size_t window = static_cast<size_t>(parallel) * LOOKAHEAD_PER_REQUEST;
    while (running < parallel && nextToStart < slots.size() && nextToStart - placed < window) {
        slots[nextToStart].stage = Stage::Running;
        ++running;
        start.push_back(nextToStart++);
    }
    return start;
}

void DownloadQueue::Impl::Start(const std::vector<size_t>& indexes) {
    std::weak_ptr<Impl> weak = weak_from_this();
    for (size_t index : indexes) {
        const QueuedFile& file = files[index];
        std::string url = file.urlBase + NoCacheSuffix();
        engine::WebRequestOptions options;
        options.expectedBytes = file.size;
        options.hashBody = true;
        // The body is moved from the web side's .part file straight into place, one rename per file.
        options.keepPartFile = true;
        // One after another they share one thread and one kept connection; side by side each runs on
        // its own web thread, so their bodies are received, hashed and written on several cores.
        options.lane = lanes > 1 ? startCount.fetch_add(1, std::memory_order_relaxed) % lanes : 0;
        options.onDone = [weak] {
            if (auto self = weak.lock()) self->OnDone();
        };
        auto request = engine::WebRequest::Download(url, file.target + suffix, options);
        std::vector<size_t> next;
        bool last = false;
        {
            std::lock_guard lock(mutex);
            if (stopped) return; // the request is cancelled as it goes out of scope
            Slot& slot = slots[index];
            slot.url = url;
            slot.request.emplace(std::move(request));
            startedUrls.push_back(std::move(url));
            // It may have ended before it was stored here; its callback then found nothing to settle.
            next = Advance();
            last = TakeAllPlaced();
        }
        RunAfterLast(last);
        Start(next);
    }
}

DownloadQueue::DownloadQueue(std::vector<QueuedFile> files, unsigned parallel, std::string suffix,
                             std::function<std::string()> beforeReplace, bool paused, std::function<void()> afterLast)
    : mImpl(std::make_shared<Impl>()) {
    mImpl->afterLast = std::move(afterLast);
    mImpl->files = std::move(files);
    mImpl->slots.resize(mImpl->files.size());
    for (size_t i = 0; i < mImpl->files.size(); ++i)
        mImpl->slots[i].temporary = mImpl->files[i].target + suffix + ".part";
    mImpl->suffix = suffix;
    mImpl->parallel = std::max(1u, parallel);
    // More lanes than the process's cores only take turns on them.
    mImpl->lanes = std::min({mImpl->parallel, engine::WebService::MAX_LANES, CoreCount()});
    mImpl->beforeReplace = std::move(beforeReplace);
    std::vector<size_t> start;
    {
        std::lock_guard lock(mImpl->mutex);
        start = mImpl->Advance();
        mImpl->paused = paused;
    }
    mImpl->Start(start);
}

DownloadQueue::~DownloadQueue() {
    std::vector<std::optional<engine::WebRequest>> requests;
    std::vector<std::string> temporaries;
    {
        std::lock_guard lock(mImpl->mutex);
        mImpl->stopped = true;
        for (size_t index = mImpl->placed; index < mImpl->slots.size(); ++index) {
            Slot& slot = mImpl->slots[index];
            if (slot.request) requests.push_back(std::move(slot.request));
            if (slot.stage == Stage::Verified || slot.stage == Stage::Running) temporaries.push_back(slot.temporary);
        }
    }
    requests.clear(); // cancels what is still in flight; the web thread removes its partial files
    std::error_code ignored;
    for (const auto& temporary : temporaries) fs::remove(temporary, ignored);
}

DownloadQueue::Status DownloadQueue::Poll() {
    Status status;
    std::lock_guard lock(mImpl->mutex);
    status.placed = mImpl->placed;
    status.placedBytes = mImpl->placedBytes;
    for (size_t index = mImpl->placed; index < mImpl->nextToStart; ++index) {
        const Slot& slot = mImpl->slots[index];
        if (slot.stage == Stage::Running && slot.request) status.pendingBytes += slot.request->DownloadedBytes();
        if (slot.stage == Stage::Verified) status.pendingBytes += slot.bytes;
    }
    if (mImpl->placed < mImpl->slots.size() && mImpl->slots[mImpl->placed].stage == Stage::Failed) {
        const Slot& slot = mImpl->slots[mImpl->placed];
        status.failed = true;
        status.local = slot.local;
        status.error = slot.error;
        status.failedUrl = slot.url;
    }
    status.startedUrls.swap(mImpl->startedUrls);
    return status;
}

void DownloadQueue::Retry() {
    std::vector<size_t> start;
    {
        std::lock_guard lock(mImpl->mutex);
        for (size_t index = mImpl->placed; index < mImpl->nextToStart; ++index) {
            Slot& slot = mImpl->slots[index];
            if (slot.stage != Stage::Failed) continue;
            slot = Slot{Stage::Running, std::nullopt, {}, slot.temporary, 0, {}, false};
            ++mImpl->running;
            start.push_back(index);
        }
    }
    mImpl->Start(start);
}

void DownloadQueue::SetPaused(bool paused) {
    std::vector<size_t> start;
    bool last = false;
    {
        std::lock_guard lock(mImpl->mutex);
        if (mImpl->paused == paused) return;
        mImpl->paused = paused;
        if (!paused) start = mImpl->Advance();
        last = mImpl->TakeAllPlaced();
    }
    mImpl->RunAfterLast(last);
    mImpl->Start(start);
}

size_t DownloadQueue::Count() const { return mImpl->files.size(); }

} // namespace skiff::host
