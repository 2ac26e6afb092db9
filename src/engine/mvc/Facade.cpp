// The notification framework's facade: command bindings, the mediator registry and synchronous delivery.
#include "engine/mvc/Facade.h"

#include "engine/io/Log.h"

#include <algorithm>
#include <stdexcept>

namespace skiff::engine {

Facade::~Facade() = default;

// ---- The process slot ----

// The slot is class-wide by nature: one facade per process. The published pointer is what the fast path
// reads; the owner is touched only under the instance lock.
std::atomic<Facade*>& Facade::PublishedSlot() {
    static std::atomic<Facade*> published{nullptr};
    return published;
}

std::unique_ptr<Facade>& Facade::OwnedSlot() {
    static std::unique_ptr<Facade> owned;
    return owned;
}

std::recursive_mutex& Facade::InstanceLock() {
    static std::recursive_mutex lock;
    return lock;
}

Facade* Facade::SlotOccupant() { return PublishedSlot().load(std::memory_order_acquire); }

void Facade::ReleaseSlot() {
    std::unique_ptr<Facade> released;
    {
        std::lock_guard lock(InstanceLock());
        PublishedSlot().store(nullptr, std::memory_order_release);
        released = std::move(OwnedSlot());
    }
    // Destroyed outside the lock: a mediator's removal step may ask for the slot again.
}

// ---- Commands ----

void Facade::RegisterCommand(const std::string& name, CommandFactory factory) {
    if (!factory) throw std::invalid_argument("RegisterCommand: the factory for '" + name + "' is empty");
    mCommands[name] = std::move(factory);
}

bool Facade::HasCommand(std::string_view name) const { return mCommands.find(name) != mCommands.end(); }

void Facade::RemoveCommand(std::string_view name) {
    if (auto found = mCommands.find(name); found != mCommands.end()) mCommands.erase(found);
}

// ---- Mediators ----

bool Facade::RegisterMediator(std::shared_ptr<Mediator> mediator) {
    if (mediator == nullptr) throw std::invalid_argument("RegisterMediator: the mediator is null");
    const std::string& name = mediator->MediatorName();
    if (mMediators.find(name) != mMediators.end()) {
        Log::Warning("RegisterMediator: a mediator named '" + name +
                     "' is already registered; the new one is "
                     "ignored");
        return false;
    }
    auto entry = std::make_shared<MediatorEntry>();
    entry->mediator = mediator;
    for (auto& interest : mediator->ListNotificationInterests()) {
        // A name listed twice still means one delivery.
        if (std::find(entry->interests.begin(), entry->interests.end(), interest) != entry->interests.end()) continue;
        entry->interests.push_back(std::move(interest));
    }
    mMediators.emplace(name, entry);
    for (const auto& interest : entry->interests) mObservers[interest].push_back(entry);
    mediator->OnRegister();
    return true;
}

std::shared_ptr<Mediator> Facade::RetrieveMediator(std::string_view name) const {
    auto found = mMediators.find(name);
    return found != mMediators.end() ? found->second->mediator : nullptr;
}

bool Facade::HasMediator(std::string_view name) const { return mMediators.find(name) != mMediators.end(); }

std::shared_ptr<Mediator> Facade::RemoveMediator(std::string_view name) {
    auto found = mMediators.find(name);
    if (found == mMediators.end()) return nullptr;
    std::shared_ptr<MediatorEntry> entry = found->second;
    mMediators.erase(found);
    // Deliveries in progress hold their own list of entries; this flag is what they check.
    entry->registered = false;
    for (const auto& interest : entry->interests) {
        auto observers = mObservers.find(interest);
        if (observers == mObservers.end()) continue;
        std::erase(observers->second, entry);
        if (observers->second.empty()) mObservers.erase(observers);
    }
    // The entry keeps its mediator: a delivery that holds the entry keeps the mediator alive to its end.
    std::shared_ptr<Mediator> mediator = entry->mediator;
    mediator->OnRemove();
    return mediator;
}

// ---- Notifications ----

void Facade::SendNotification(std::string name, std::any body, std::string type) {
    NotifyObservers(Notification(std::move(name), std::move(body), std::move(type)));
}

void Facade::NotifyObservers(const Notification& notification) {
    // The receivers are fixed now. Holding the entries (and through them the mediators) keeps every
    // receiver alive through the whole delivery, whatever the handlers register or remove.
    std::vector<std::shared_ptr<MediatorEntry>> receivers;
    if (auto observers = mObservers.find(notification.Name()); observers != mObservers.end())
        receivers = observers->second;

    if (auto bound = mCommands.find(notification.Name()); bound != mCommands.end()) {
        // The binding is not touched after the factory returns, so the command may re-bind or remove its
        // own name while it runs.
        std::unique_ptr<Command> command = bound->second();
        SKIFF_ASSERT(command != nullptr);
        command->Execute(notification);
    }

    for (const auto& entry : receivers)
        if (entry->registered) entry->mediator->HandleNotification(notification);
}

} // namespace skiff::engine
