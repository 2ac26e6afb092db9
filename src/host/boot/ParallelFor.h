#pragma once
// Runs a function over the indices 0..count-1 on a few threads that take indices as they come free, for
// work whose items differ in cost (checking and hashing cached files). Returns once every index is done.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace skiff::host {

// `work(index)` must not throw. With `threads` <= 1, or a single index, it runs on the calling thread.
// Indices are handed out in blocks of `block`, in increasing order.
template <typename Work>
void ParallelFor(size_t count, unsigned threads, size_t block, const Work& work) {
    block = std::max<size_t>(block, 1);
    size_t blocks = (count + block - 1) / block;
    size_t workers = std::min<size_t>(threads, blocks);
    if (workers <= 1) {
        for (size_t index = 0; index < count; ++index) work(index);
        return;
    }
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t start = next.fetch_add(block); start < count; start = next.fetch_add(block)) {
            size_t end = std::min(count, start + block);
            for (size_t index = start; index < end; ++index) work(index);
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(workers - 1);
    for (size_t i = 1; i < workers; ++i) {
        // Fewer threads than asked for only make it slower: the indices are shared, not assigned.
        try {
            pool.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
}

// One thread per core, at least one.
inline unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

} // namespace skiff::host
