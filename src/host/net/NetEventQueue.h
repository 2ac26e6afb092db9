#pragma once
// The network manager's event queue: (event code, byte buffer or none) pairs put in by the socket's I/O
// thread and by scripts, taken out by the main thread once per frame. One per application (it is
// class-wide to the network manager), guarded by one lock held only for a single put or take.
//
// It also counts what it holds (payload bytes plus a fixed cost per event), so the socket can stop
// reading while the scripts lag behind: that keeps the receive side's memory bounded.

#include "host/net/ByteBuffer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace skiff::engine {
class App;
}

namespace skiff::host {

struct NetEvent {
    // Received payloads up to this size travel inside the event (a game's messages mostly are this
    // short), so the hand-over between the threads touches one contiguous run of events.
    static constexpr size_t INLINE_PAYLOAD = 44;

    int32_t code = 0;
    std::shared_ptr<ByteBuffer> buffer;
    size_t cost = 0; // counted when added: a script may change its buffer while it waits
    bool hasInlinePayload = false;
    uint8_t inlineLength = 0;
    std::array<uint8_t, INLINE_PAYLOAD> inlinePayload;

    // The payload a message event carries: its inline bytes, or its buffer's unread bytes (none
    // without a buffer). Throws, as ByteBuffer.ReadBuffer does, for a buffer that cannot be read.
    std::span<const uint8_t> Payload() {
        if (hasInlinePayload) return {inlinePayload.data(), inlineLength};
        return buffer != nullptr ? buffer->TakeUnread() : std::span<const uint8_t>{};
    }
};

class NetEventQueue {
public:
    // What one event costs beside its payload, so a flood of empty frames is bounded too.
    static constexpr size_t EVENT_COST = 64;

    explicit NetEventQueue(engine::App&) {}

    // Any thread.
    void Add(int32_t code, std::shared_ptr<ByteBuffer> buffer);
    // Any thread: an event carrying a copy of `payload`, inside the event when it is short, otherwise
    // in a read buffer, one the dispatch gave back when there is one: a steady stream of messages
    // allocates nothing.
    void AddMessage(int32_t code, std::span<const uint8_t> payload);
    // Any thread: the event AddMessage would queue, made without queueing it (its buffer, for a long
    // payload, is a spare one when there is one); AddAll queues a run of such events under one lock.
    NetEvent MakeMessage(int32_t code, std::span<const uint8_t> payload);
    void AddAll(std::vector<NetEvent>& events);
    // Main thread: moves every queued event into `into` (which must be empty; its memory is kept for
    // the queue's later use), and takes back the buffers of delivered messages in `spent` that nobody
    // else holds. The cost of the events taken is still counted until Consumed, so events waiting in a
    // dispatch batch count as held.
    void TakeAll(std::vector<NetEvent>& into, std::vector<std::shared_ptr<ByteBuffer>>& spent);
    // Main thread: puts events taken but not delivered back at the front, in their order.
    void PutBack(std::vector<NetEvent>& events);
    // The cost of one event that has been delivered (or dropped).
    void Consumed(const NetEvent& event) { mHeldBytes.fetch_sub(event.cost, std::memory_order_relaxed); }
    // The summed cost of a run of delivered events, counted off at once.
    void Consumed(size_t cost) { mHeldBytes.fetch_sub(cost, std::memory_order_relaxed); }

    // Payload bytes and per-event costs of the events not yet delivered.
    size_t HeldBytes() const { return mHeldBytes.load(std::memory_order_relaxed); }
    size_t Count() const;

private:
    // Spare buffers kept for reuse: at most this many, each at most this large (about 1.5 MiB in all).
    static constexpr size_t MAX_SPARES = 4096;
    static constexpr size_t MAX_SPARE_BYTES = 256;

    mutable std::mutex m_lockObject;
    std::vector<NetEvent> mEvents;
    std::vector<std::shared_ptr<ByteBuffer>> mSpares;
    std::atomic<size_t> mHeldBytes{0};
    std::atomic<size_t> mQueued{0}; // mEvents.size(), readable without the lock
};

} // namespace skiff::host
