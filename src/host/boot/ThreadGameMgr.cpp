// The worker thread, its queue and its two jobs.
#include "host/boot/ThreadGameMgr.h"

#include "engine/io/StreamingAssets.h"
#include "host/boot/BootLog.h"
#include "host/boot/PackageCopy.h"
#include "host/boot/PartFile.h"
#include "host/boot/Zip.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/core/Notice.h"

#include <filesystem>
#include <string>

namespace skiff::host {

namespace {

constexpr std::string_view PACKED_FOLDER = "ResFiles";
constexpr int32_t UNZIP_BUFFER = 2048;
// Pieces of a packaged file's copy: the app closing waits for one piece at most.
constexpr size_t COPY_PIECE = 256 * 1024;

// The text argument at `index`: a std::string (or a C string) in the job's arguments.
std::string TextArgument(const std::vector<std::any>& evParams, size_t index, std::string_view job) {
    if (index < evParams.size()) {
        if (const auto* text = std::any_cast<std::string>(&evParams[index])) return *text;
        if (const auto* chars = std::any_cast<const char*>(&evParams[index]); chars != nullptr && *chars != nullptr)
            return *chars;
    }
    throw std::invalid_argument("bad argument #" + std::to_string(index + 1) + " to '" + std::string(job) +
                                "' (text expected)");
}

bool IsCopiedName(std::string_view name) {
    return name.ends_with(GameConst::RES_EXTENSION) || name.ends_with(".bytes") || name.ends_with(".txt");
}

} // namespace

// ---- Life ----

ThreadGameMgr::~ThreadGameMgr() {
    // The thread must be gone before the members it uses.
    mStopping = true;
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

void ThreadGameMgr::Awake() {
    m_SyncEvent = [this](const NotiData& data) { OnSyncEvent(data); };
}

void ThreadGameMgr::Start() {
    thread = std::jthread([this](std::stop_token stop) { Loop(stop); });
}

void ThreadGameMgr::OnDestroy() {
    // A running job is abandoned between two files; the queue keeps what is left for another worker.
    mStopping = true;
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
    std::lock_guard lock(mMainThreadLock);
    mMainThreadTasks.clear();
}

void ThreadGameMgr::PostToMainThread(std::function<void()> task) {
    std::lock_guard lock(mMainThreadLock);
    mMainThreadTasks.push_back(std::move(task));
}

void ThreadGameMgr::Update() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mMainThreadLock);
        if (mMainThreadTasks.empty()) return;
        tasks.swap(mMainThreadTasks);
    }
    // Run outside the lock: a task may post again (it then runs next frame) or destroy this manager.
    engine::Ref<ThreadGameMgr> self(this);
    for (auto& task : tasks) {
        if (!self) return;
        task();
    }
}

size_t ThreadGameMgr::QueuedJobs() {
    std::lock_guard lock(m_lockObject);
    return events.size();
}

void ThreadGameMgr::DropQueuedJobs() {
    std::lock_guard lock(m_lockObject);
    events.clear();
}

// ---- Queue ----

void ThreadGameMgr::AddEvent(ThreadEvent ev, ThreadSyncEvent callback) {
    std::lock_guard lock(m_lockObject);
    func = std::move(callback);
    events.push_back(std::move(ev));
    jobQueued.notify_all();
}

void ThreadGameMgr::Loop(std::stop_token stop) {
    // Sleeps until a job is queued or the manager stops; the lock is let go between two jobs, so a
    // caller of AddEvent waits for one job at most.
    while (!stop.stop_requested()) {
        std::unique_lock lock(m_lockObject);
        if (!jobQueued.wait(lock, stop, [] { return !events.empty(); })) return;
        ThreadEvent job = std::move(events.front());
        events.pop_front();
        if (!job.Key.empty()) RunJob(job);
    }
}

void ThreadGameMgr::RunJob(const ThreadEvent& job) {
    try {
        if (job.Key == Notice::EXTRACT_FILE)
            OnExtractFile(job.evParams);
        else if (job.Key == Notice::EXTRACT_STREAM)
            OnExtractStream(job.evParams);
    } catch (const std::exception& error) {
        Fail(job.Key, error.what());
    }
}

void ThreadGameMgr::Fail(std::string_view job, std::string_view error) {
    BootError("ThreadGameMgr: job '" + std::string(job) + "' failed: " + std::string(error));
    m_SyncEvent(NotiData(std::string(EXTRACT_FAILED), std::string(error)));
}

// ---- Events ----

void ThreadGameMgr::OnSyncEvent(const NotiData& data) {
    if (func) func(data);
}

void ThreadGameMgr::OnExtractUpdate(float progress) {
    m_SyncEvent(NotiData(std::string(Notice::EXTRACT_UPDATE), progress));
}

// ---- Jobs ----

void ThreadGameMgr::OnExtractFile(const std::vector<std::any>& evParams) {
    const auto* archive = evParams.empty() ? nullptr : std::any_cast<std::vector<uint8_t>>(&evParams[0]);
    if (archive == nullptr) throw std::invalid_argument("bad argument #1 to 'ExtractFile' (bytes expected)");
    std::string destination = TextArgument(evParams, 1, Notice::EXTRACT_FILE);
    auto unpacked = Zip::UnZipDirectory(
        *archive, destination, [this](float progress) { OnExtractUpdate(progress); }, UNZIP_BUFFER,
        [this] { return mStopping.load(); });
    // A job stopped as the app closes ends quietly: its receiver may be going too, and the boot that
    // asked for it sees neither a finish nor a failure, so the next launch starts the job again.
    if (!unpacked && mStopping) return;
    if (!unpacked) return Fail(Notice::EXTRACT_FILE, unpacked.ErrorText());
    m_SyncEvent(NotiData(std::string(Notice::EXTRACT_FINISH), {}));
}

void ThreadGameMgr::OnExtractStream(const std::vector<std::any>& evParams) {
    std::string destination = TextArgument(evParams, 1, Notice::EXTRACT_STREAM);
    engine::StreamingAssets package;
    std::vector<std::string> files;
    if (package.IsMissing(PACKED_FOLDER)) {
        // A package may ship without a snapshot and leave everything to the download; that is an empty
        // snapshot, not a failure, or the boot would wait on "Extracting files" for ever.
        BootWarning("the package has no " + std::string(PACKED_FOLDER) +
                    "/ folder; nothing is copied and every resource comes from the content server");
    } else {
        auto listing = package.List(PACKED_FOLDER);
        if (!listing) return Fail(Notice::EXTRACT_STREAM, listing.ErrorText());
        for (const auto& entry : *listing)
            if (!entry.isFolder) files.push_back(entry.name);
    }

    std::error_code folderError;
    std::filesystem::create_directories(destination, folderError);
    if (folderError)
        return Fail(Notice::EXTRACT_STREAM, "cannot create '" + destination + "': " + folderError.message());

    const size_t count = files.size();
    for (size_t i = 0; i < count; ++i) {
        if (mStopping) return;
        const std::string& name = files[i];
        if (IsCopiedName(name)) {
            // Through a .part file: a copy cut short by a crash or a close never stands as a packaged file.
            auto copied = CopyPackageFile(package, std::string(PACKED_FOLDER) + "/" + name, destination + name,
                                          COPY_PIECE, [this] { return mStopping.load(); });
            if (!copied && mStopping) return;
            if (!copied) return Fail(Notice::EXTRACT_STREAM, copied.ErrorText());
        }
        OnExtractUpdate(static_cast<float>(i + 1) / static_cast<float>(count));
    }
    m_SyncEvent(NotiData(std::string(Notice::EXTRACT_FINISH), {}));
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
ThreadGameMgr* MgrUtil::GetThreadGameMgr() { return AppFacade::Instance().GetManager<ThreadGameMgr>(); }

} // namespace skiff::host
