#pragma once
// The worker-thread manager: one thread that takes jobs from a class-wide queue under a class-wide lock
// and runs each while holding it: copying the packaged resources into the cache ("ExtractStream") and
// unpacking a zip archive held in memory ("ExtractFile"). Its events reach the most recent caller of
// AddEvent on the worker thread.

#include "host/boot/ThreadEvent.h"
#include "host/core/GameMgr.h"
#include "host/core/NotiData.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace skiff::host {

using ThreadSyncEvent = std::function<void(const NotiData&)>;

class ThreadGameMgr : public GameMgr {
    SKIFF_COMPONENT(ThreadGameMgr)
public:
    // Sent instead of "ExtractFinish" when a job fails, with the error text, so that a waiting boot
    // can retry instead of waiting for ever; receivers that do not know it ignore it.
    static constexpr std::string_view EXTRACT_FAILED = "ExtractFailed";

    ~ThreadGameMgr() override;

    // Under the class-wide lock: makes `callback` the receiver of every later worker event and queues
    // the job. Blocks while a job runs (jobs run under the same lock). The receiver is called on the
    // worker thread and must be safe there.
    void AddEvent(ThreadEvent ev, ThreadSyncEvent callback);

    // Called on the worker thread for each event: hands it to the receiver, when one is set.
    void OnSyncEvent(const NotiData& data);
    // Sends "ExtractUpdate" with the fraction done.
    void OnExtractUpdate(float progress);
    // The jobs, on the worker thread. evParams of "ExtractFile": the archive (std::vector<uint8_t>) and
    // the destination folder (text); of "ExtractStream": an unused value and the destination folder (text
    // ending in "/"). A failure is logged as an error and sends EXTRACT_FAILED instead of "ExtractFinish".
    void OnExtractFile(const std::vector<std::any>& evParams);
    void OnExtractStream(const std::vector<std::any>& evParams);

    // The receiver set by the latest AddEvent (guarded by the class-wide lock).
    ThreadSyncEvent func;
    // Bound to OnSyncEvent at wake-up; every worker event goes through it.
    ThreadSyncEvent m_SyncEvent;

    // Whether the manager is going away: a running job then stops within one piece of the file it
    // writes, leaving no partial file behind and sending no further event.
    bool StopRequested() const { return mStopping; }

    // The class-wide queue and lock, for tests that look at what waits.
    static size_t QueuedJobs();
    // Forgets the jobs no worker has taken; the host's context calls it when a run ends, after every
    // worker has stopped, so a job of one run never runs in the next.
    static void DropQueuedJobs();

    // Safe on any thread: runs `task` on the main thread at this manager's next Update, in the order
    // posted. A receiver that must touch the main thread's objects (a script function) hands its work
    // over this way; tasks still waiting when the manager goes are dropped.
    void PostToMainThread(std::function<void()> task);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Loop(std::stop_token stop);
    void RunJob(const ThreadEvent& job);
    void Fail(std::string_view job, std::string_view error);

    // Class-wide by nature: jobs queued through any instance run on whichever worker takes them.
    inline static std::mutex m_lockObject;
    inline static std::deque<ThreadEvent> events;
    // Signalled under the lock when a job is queued, so an idle worker sleeps until there is work.
    inline static std::condition_variable_any jobQueued;

    std::mutex mMainThreadLock;
    std::vector<std::function<void()>> mMainThreadTasks;

    std::jthread thread;
    // Set when the manager goes away; a running job stops between two pieces of a file.
    std::atomic<bool> mStopping{false};
};

} // namespace skiff::host
