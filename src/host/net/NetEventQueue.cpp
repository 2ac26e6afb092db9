// The locked event queue.
#include "host/net/NetEventQueue.h"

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
    mQueued.store(mEvents.size(), std::memory_order_relaxed);
}

NetEvent NetEventQueue::MakeMessage(int32_t code, std::span<const uint8_t> payload) {
    NetEvent event;
    event.code = code;
    event.cost = EVENT_COST + payload.size();
    if (payload.size() <= NetEvent::INLINE_PAYLOAD) {
        event.hasInlinePayload = true;
        event.inlineLength = static_cast<uint8_t>(payload.size());
        std::copy(payload.begin(), payload.end(), event.inlinePayload.begin());
        return event;
    }
    {
        std::lock_guard lock(m_lockObject);
        if (!mSpares.empty()) {
            event.buffer = std::move(mSpares.back());
            mSpares.pop_back();
        }
    }
    if (event.buffer != nullptr)
        event.buffer->Reuse(payload);
    else
        event.buffer = std::make_shared<ByteBuffer>(payload);
    return event;
}

void NetEventQueue::AddMessage(int32_t code, std::span<const uint8_t> payload) {
    NetEvent event = MakeMessage(code, payload);
    size_t cost = event.cost;
    std::lock_guard lock(m_lockObject);
    mEvents.push_back(std::move(event));
    mHeldBytes.fetch_add(cost, std::memory_order_relaxed);
    mQueued.store(mEvents.size(), std::memory_order_relaxed);
}

void NetEventQueue::AddAll(std::vector<NetEvent>& events) {
    if (events.empty()) return;
    size_t cost = 0;
    for (const auto& event : events) cost += event.cost;
    std::lock_guard lock(m_lockObject);
    // A dispatch that keeps up finds the queue empty: the run then changes hands whole, and the caller
    // gets back the queue's empty storage to fill next.
    if (mEvents.empty())
        mEvents.swap(events);
    else
        mEvents.insert(mEvents.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    mHeldBytes.fetch_add(cost, std::memory_order_relaxed);
    mQueued.store(mEvents.size(), std::memory_order_relaxed);
    events.clear();
}

void NetEventQueue::TakeAll(std::vector<NetEvent>& into, std::vector<std::shared_ptr<ByteBuffer>>& spent) {
    // The frame loop asks every frame; most frames of a quiet connection find nothing, and then the
    // lock the I/O thread needs is not touched. An event added just now is taken next frame.
    into.clear();
    if (mQueued.load(std::memory_order_relaxed) == 0 && spent.empty()) return;
    std::lock_guard lock(m_lockObject);
    for (auto& buffer : spent) {
        // A buffer a script still holds (one it added itself) is not reused.
        if (mSpares.size() < MAX_SPARES && buffer.use_count() == 1 && buffer->Length() <= MAX_SPARE_BYTES)
            mSpares.push_back(std::move(buffer));
    }
    spent.clear();
    into.swap(mEvents);
    mQueued.store(0, std::memory_order_relaxed);
}

void NetEventQueue::PutBack(std::vector<NetEvent>& events) {
    std::lock_guard lock(m_lockObject);
    mEvents.insert(mEvents.begin(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    mQueued.store(mEvents.size(), std::memory_order_relaxed);
    events.clear();
}

size_t NetEventQueue::Count() const {
    std::lock_guard lock(m_lockObject);
    return mEvents.size();
}

} // namespace skiff::host
