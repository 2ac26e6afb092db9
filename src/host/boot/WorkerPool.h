#pragma once
// Runs a function over the indices 0..count-1 on the calling thread and the threads of a process-wide
// pool, which take indices as they come free, for work whose items differ in cost (checking and hashing
// cached files). The pool's threads are started once and sleep between runs: starting threads is slow
// enough on some machines to cost more than the checks they would share.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skiff::host {

// The CPUs the calling thread may run on (its affinity, which a container or `taskset` narrows), at least
// one; the machine's core count where the affinity cannot be read.
unsigned CoreCount();

class WorkerPool {
public:
    // The process's pool: CoreCount() - 1 threads, started on first use, stopped at exit.
    static WorkerPool& Shared();

    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    unsigned ThreadCount() const { return static_cast<unsigned>(mThreads.size()); }

    // Calls work(index) for every index, handing out blocks of `block` indices in increasing order to the
    // calling thread and at most `helpers` pool threads; returns when all are done. `work` must not throw.
    // Runs from several threads at once are served one after the other.
    void Run(size_t count, size_t block, unsigned helpers, const std::function<void(size_t)>& work);

private:
    struct Job {
        const std::function<void(size_t)>* work = nullptr;
        size_t count = 0;
        size_t block = 1;
        unsigned helpers = 0;
        std::atomic<size_t> next{0};
    };

    void Loop(std::stop_token stop);
    static void Share(Job& job);

    std::mutex mRunMutex; // one run at a time
    std::mutex mMutex;
    std::condition_variable_any mWake;
    std::condition_variable mIdle;
    Job* mJob = nullptr;
    uint64_t mGeneration = 0;
    unsigned mJoined = 0;  // pool threads that took part in the current job
    unsigned mWorking = 0; // of those, the ones still working on it
    std::vector<std::jthread> mThreads;
};

// Runs work over 0..count-1 on up to `threads` threads (the caller included). With `threads` <= 1 or a
// single block, everything runs on the calling thread.
template <typename Work>
void ParallelFor(size_t count, unsigned threads, size_t block, const Work& work) {
    block = std::max<size_t>(block, 1);
    size_t blocks = (count + block - 1) / block;
    if (threads <= 1 || blocks <= 1) {
        for (size_t index = 0; index < count; ++index) work(index);
        return;
    }
    std::function<void(size_t)> call = [&work](size_t index) { work(index); };
    WorkerPool::Shared().Run(count, block, threads - 1, call);
}

} // namespace skiff::host
