// The process-wide pool of worker threads behind ParallelFor.
#include "host/boot/WorkerPool.h"

#include <sched.h>

#include <system_error>

namespace skiff::host {

unsigned CoreCount() {
    // More threads than the CPUs the process may use only take turns on them.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

WorkerPool& WorkerPool::Shared() {
    // Class-wide by nature: the cores are the process's, and the pool only lends them out.
    static WorkerPool pool(CoreCount() - 1);
    return pool;
}

WorkerPool::WorkerPool(unsigned threads) {
    mThreads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        // Fewer threads only make runs slower: the indices are shared, not assigned.
        try {
            mThreads.emplace_back([this](std::stop_token stop) { Loop(stop); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    for (auto& thread : mThreads) thread.request_stop();
    mThreads.clear(); // joins; the stop requests wake the sleepers
}

void WorkerPool::Share(Job& job) {
    for (size_t start = job.next.fetch_add(job.block); start < job.count; start = job.next.fetch_add(job.block)) {
        size_t end = std::min(job.count, start + job.block);
        for (size_t index = start; index < end; ++index) (*job.work)(index);
    }
}

void WorkerPool::Loop(std::stop_token stop) {
    uint64_t seen = 0;
    std::unique_lock lock(mMutex);
    while (true) {
        if (!mWake.wait(lock, stop, [&] { return mJob != nullptr && mGeneration != seen; })) return;
        seen = mGeneration;
        Job* job = mJob;
        if (mJoined >= job->helpers) continue;
        ++mJoined;
        ++mWorking;
        lock.unlock();
        Share(*job);
        lock.lock();
        if (--mWorking == 0) mIdle.notify_all();
    }
}

void WorkerPool::Run(size_t count, size_t block, unsigned helpers, const std::function<void(size_t)>& work) {
    std::lock_guard run(mRunMutex);
    Job job;
    job.work = &work;
    job.count = count;
    job.block = std::max<size_t>(block, 1);
    job.helpers = std::min(helpers, ThreadCount());
    if (job.helpers > 0) {
        std::lock_guard lock(mMutex);
        mJob = &job;
        ++mGeneration;
        mJoined = 0;
        mWorking = 0;
    }
    if (job.helpers > 0) mWake.notify_all();
    Share(job);
    if (job.helpers > 0) {
        std::unique_lock lock(mMutex);
        mJob = nullptr; // no thread joins from here on; wait for those that did
        mIdle.wait(lock, [&] { return mWorking == 0; });
    }
}

} // namespace skiff::host
