#pragma once
// The network manager's event queue: (event code, byte buffer or none) pairs put in by the socket's I/O
// thread and by scripts, taken out by the main thread once per frame. One per application (it is
// class-wide to the network manager), guarded by one lock held only for a single put or take.
//
// It also counts what it holds (payload bytes plus a fixed cost per event), so the socket can stop
// reading while the scripts lag behind: that keeps the receive side's memory bounded.

#include "host/net/ByteBuffer.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace skiff::engine {
class App;
}

namespace skiff::host {

struct NetEvent {
    int32_t code = 0;
    std::shared_ptr<ByteBuffer> buffer;
    size_t cost = 0; // counted when added: a script may change its buffer while it waits
};

class NetEventQueue {
public:
    // What one event costs beside its payload, so a flood of empty frames is bounded too.
    static constexpr size_t EVENT_COST = 64;

    explicit NetEventQueue(engine::App&) {}

    // Any thread.
    void Add(int32_t code, std::shared_ptr<ByteBuffer> buffer);
    // Main thread: moves every queued event to the back of `into`. Their cost is still counted until
    // Consumed, so events waiting in a dispatch batch count as held.
    void TakeAll(std::deque<NetEvent>& into);
    // Main thread: puts events taken but not delivered back at the front, in their order.
    void PutBack(std::deque<NetEvent>& events);
    // The cost of one event that has been delivered (or dropped).
    void Consumed(const NetEvent& event) { mHeldBytes.fetch_sub(event.cost, std::memory_order_relaxed); }

    // Payload bytes and per-event costs of the events not yet delivered.
    size_t HeldBytes() const { return mHeldBytes.load(std::memory_order_relaxed); }
    size_t Count() const;

private:
    mutable std::mutex m_lockObject;
    std::deque<NetEvent> mEvents;
    std::atomic<size_t> mHeldBytes{0};
};

} // namespace skiff::host
