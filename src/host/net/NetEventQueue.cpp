// The locked event queue.
#include "host/net/NetEventQueue.h"

#include "host/net/Protocal.h"

#include <algorithm>

namespace skiff::host {

void NetEventQueue::Add(int32_t code, std::shared_ptr<ByteBuffer> buffer) {
    size_t cost = EVENT_COST + (buffer != nullptr ? buffer->Length() : 0);
    std::lock_guard lock(m_lockObject);
    NetEvent& event = mEvents.emplace_back();
    event.code = code;
    event.buffer = std::move(buffer);
    event.cost = cost;
    mHeldBytes.fetch_add(cost, std::memory_order_relaxed);
    mEntries.store(mEvents.size(), std::memory_order_relaxed);
}

void NetEventQueue::AddFrames(std::vector<uint8_t>& run, size_t count) {
    if (count == 0) return;
    // Each message costs what a single one would: its payload (the run less the prefixes) and the fixed part.
    size_t cost = run.size() - count * 2 + count * EVENT_COST;
    std::lock_guard lock(m_lockObject);
    NetEvent& event = mEvents.emplace_back();
    event.code = Protocal::Message;
    event.cost = cost;
    event.run = std::move(run);
    event.runLeft = count;
    mHeldBytes.fetch_add(cost, std::memory_order_relaxed);
    mEntries.store(mEvents.size(), std::memory_order_relaxed);
    run = {};
    if (!mSpareRuns.empty()) {
        run.swap(mSpareRuns.back());
        mSpareRuns.pop_back();
        run.clear();
    }
}

void NetEventQueue::TakeAll(std::vector<NetEvent>& into, std::vector<std::vector<uint8_t>>& spentRuns) {
    // The frame loop asks every frame; most frames of a quiet connection find nothing, and then the
    // lock the I/O thread needs is not touched. An event added on another thread just now is taken
    // next frame.
    into.clear();
    if (mEntries.load(std::memory_order_relaxed) == 0 && spentRuns.empty()) return;
    std::lock_guard lock(m_lockObject);
    for (auto& run : spentRuns) {
        if (mSpareRuns.size() >= MAX_SPARE_RUNS) break;
        mSpareRuns.push_back(std::move(run));
    }
    spentRuns.clear();
    into.swap(mEvents);
    mEntries.store(0, std::memory_order_relaxed);
}

void NetEventQueue::PutBack(std::vector<NetEvent>& events) {
    std::lock_guard lock(m_lockObject);
    mEvents.insert(mEvents.begin(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    mEntries.store(mEvents.size(), std::memory_order_relaxed);
    events.clear();
}

size_t NetEventQueue::Count() const {
    std::lock_guard lock(m_lockObject);
    size_t count = 0;
    for (const auto& event : mEvents) count += event.IsRun() ? event.runLeft : 1;
    return count;
}

} // namespace skiff::host
