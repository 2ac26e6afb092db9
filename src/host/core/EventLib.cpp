// Named events with copy-on-write handler lists swapped in by compare-and-swap.
#include "host/core/EventLib.h"

#include <algorithm>

namespace skiff::host {

EventLib::EventLib(std::string name) : mName(std::move(name)), mHandler(std::make_shared<const HandlerList>()) {}

void EventLib::Connect(const EventHandler& handler) {
    auto current = mHandler.load();
    while (true) {
        auto next = std::make_shared<HandlerList>(*current);
        next->push_back(handler);
        // On failure compare_exchange_weak reloads current, so the copy is rebuilt from the newer list.
        if (mHandler.compare_exchange_weak(current, std::shared_ptr<const HandlerList>(std::move(next)))) return;
    }
}

void EventLib::Disconnect(const EventHandler& handler) {
    auto current = mHandler.load();
    while (true) {
        auto found = std::find(current->rbegin(), current->rend(), handler);
        if (found == current->rend()) return;
        auto next = std::make_shared<HandlerList>(*current);
        next->erase(next->begin() + (std::distance(found, current->rend()) - 1));
        if (mHandler.compare_exchange_weak(current, std::shared_ptr<const HandlerList>(std::move(next)))) return;
    }
}

void EventLib::DisconnectAll() { mHandler.store(std::make_shared<const HandlerList>()); }

void EventLib::Fire(const std::any& data) const {
    // The snapshot keeps the list alive, so handlers may connect and disconnect during the calls.
    auto handlers = mHandler.load();
    for (const auto& handler : *handlers) handler(data);
}

} // namespace skiff::host
