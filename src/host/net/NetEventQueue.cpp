// The locked event queue.
#include "host/net/NetEventQueue.h"

namespace skiff::host {

void NetEventQueue::Add(int32_t code, std::shared_ptr<ByteBuffer> buffer) {
    size_t cost = EVENT_COST + (buffer != nullptr ? buffer->Length() : 0);
    NetEvent event{code, std::move(buffer), cost};
    std::lock_guard lock(m_lockObject);
    mEvents.push_back(std::move(event));
    mHeldBytes.fetch_add(cost, std::memory_order_relaxed);
}

void NetEventQueue::TakeAll(std::deque<NetEvent>& into) {
    std::lock_guard lock(m_lockObject);
    if (into.empty()) {
        into.swap(mEvents);
        return;
    }
    for (auto& event : mEvents) into.push_back(std::move(event));
    mEvents.clear();
}

void NetEventQueue::PutBack(std::deque<NetEvent>& events) {
    std::lock_guard lock(m_lockObject);
    for (auto it = events.rbegin(); it != events.rend(); ++it) mEvents.push_front(std::move(*it));
    events.clear();
}

size_t NetEventQueue::Count() const {
    std::lock_guard lock(m_lockObject);
    return mEvents.size();
}

} // namespace skiff::host
