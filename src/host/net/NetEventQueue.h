#pragma once
// The network manager's event queue: (event code, byte buffer or none) pairs put in by the socket's I/O
// thread and by scripts, taken out by the main thread once per frame. One per application (it is
// class-wide to the network manager), guarded by one lock held only for a single put or take.
//
// The frames of one socket read travel as one entry, a run of whole frames delivered as one message
// each: the I/O thread then does one copy and takes the lock once per read rather than per message. The queue
// counts what it holds (payload bytes plus a fixed cost per message), so the socket can stop reading
// while the scripts lag behind: that keeps the receive side's memory bounded.

#include "host/net/ByteBuffer.h"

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
    int32_t code = 0;
    std::shared_ptr<ByteBuffer> buffer;
    size_t cost = 0; // counted when added: a script may change its buffer while it waits
    // A run of received frames (2-byte big-endian length, payload), each one message event (code 104)
    // in order: `runAt` is the offset of the first not yet delivered, `runLeft` how many are left.
    std::vector<uint8_t> run;
    size_t runAt = 0;
    size_t runLeft = 0;

    bool IsRun() const { return runLeft > 0; }
    // The payload of a message event: its buffer's unread bytes (none without a buffer). Throws, as
    // ByteBuffer.ReadBuffer does, for a buffer that cannot be read.
    std::span<const uint8_t> Payload() { return buffer != nullptr ? buffer->TakeUnread() : std::span<const uint8_t>{}; }
    // The next frame's payload of a run, which it moves past; valid while the event lives.
    std::span<const uint8_t> TakeRunFrame() {
        const uint8_t* at = run.data() + runAt;
        size_t length = (size_t{at[0]} << 8) | at[1];
        runAt += 2 + length;
        --runLeft;
        return {at + 2, length};
    }
};

class NetEventQueue {
public:
    // What one message costs beside its payload, so a flood of empty frames is bounded too.
    static constexpr size_t EVENT_COST = 64;

    explicit NetEventQueue(engine::App&) {}

    // Any thread.
    void Add(int32_t code, std::shared_ptr<ByteBuffer> buffer);
    // Any thread: the `count` whole frames in `run` (prefix and payload each, nothing else) as that many
    // message events, queued as one run. `run` comes back empty, holding the storage of a run delivered
    // earlier when there is one, so a steady stream reuses the same few buffers.
    void AddFrames(std::vector<uint8_t>& run, size_t count);
    // Main thread: moves every queued event into `into` (whose memory is kept for the queue's later
    // use), and takes back the storage of delivered runs in `spentRuns`. The cost of the events taken
    // is still counted until Consumed, so events waiting in a dispatch batch count as held.
    void TakeAll(std::vector<NetEvent>& into, std::vector<std::vector<uint8_t>>& spentRuns);
    // Main thread: puts events taken but not delivered back at the front, in their order.
    void PutBack(std::vector<NetEvent>& events);
    // The summed cost of delivered (or dropped) messages, counted off at once.
    void Consumed(size_t cost) { mHeldBytes.fetch_sub(cost, std::memory_order_relaxed); }

    // Payload bytes and per-message costs of the events not yet delivered.
    size_t HeldBytes() const { return mHeldBytes.load(std::memory_order_relaxed); }
    // The events waiting, each message of a run counted.
    size_t Count() const;

private:
    // Storage of delivered runs kept for the next reads: at most this many (a read's worth each).
    static constexpr size_t MAX_SPARE_RUNS = 16;

    mutable std::mutex m_lockObject;
    std::vector<NetEvent> mEvents;
    std::vector<std::vector<uint8_t>> mSpareRuns;
    std::atomic<size_t> mHeldBytes{0};
    std::atomic<size_t> mEntries{0}; // mEvents.size(), readable without the lock
};

} // namespace skiff::host
