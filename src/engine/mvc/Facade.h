#pragma once
// The facade of the notification framework: commands bound to notification names, a registry of mediators
// by name, and synchronous delivery of notifications to both. The process's own facade (a subclass) lives
// in the framework's process slot.

#include "engine/base/Assert.h"
#include "engine/mvc/Command.h"
#include "engine/mvc/Mediator.h"
#include "engine/mvc/Notification.h"

#include <any>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace skiff::engine {

// Delivery order of one notification, all before SendNotification returns:
//   1. the command bound to its name, if any: a new command object, Execute, then the object is destroyed;
//   2. every mediator interested in the name, in the order the mediators were registered.
// The receivers are fixed when delivery starts. A mediator removed during delivery (by the command, by
// another mediator or by itself) is not called afterwards, and stays alive until delivery ends. A mediator
// registered during delivery receives the next notifications, not this one. A notification sent from inside
// a handler is delivered completely, synchronously, before the sending handler resumes. An exception thrown
// by a command or a handler ends delivery and reaches the sender.
//
// A facade is used from one thread (the main thread); only the process slot may be reached from any thread.
class Facade {
public:
    virtual ~Facade();
    Facade(const Facade&) = delete;
    Facade& operator=(const Facade&) = delete;

    // ---- The process slot ----

    // The process's facade, creating a T in the slot on first use. The first call creates it under
    // InstanceLock() with a second look inside the lock, so concurrent first calls make one facade, and other
    // threads see it only once InitializeController has run; a call from inside InitializeController gets
    // the facade being initialised. T must derive from Facade and have an accessible default constructor.
    // Asking for a T while the slot holds a facade of another type is a bug.
    template <typename T>
    static T& SlotInstance();

    // The facade in the slot, or null before it has been created.
    static Facade* SlotOccupant();

    // Destroys the facade in the slot (nothing when it is empty); the next SlotInstance makes a new one.
    // The host's context calls it when a host run ends, after every object that holds the facade is gone.
    static void ReleaseSlot();

    // The framework's instance lock, taken when the slot is found empty.
    static std::recursive_mutex& InstanceLock();

    // A facade outside the process slot (tools and tests), initialised the same way.
    template <typename T, typename... Args>
    static std::unique_ptr<T> Create(Args&&... args);

    // ---- Commands ----

    // Binds `name` to a command made by `factory` for each notification of that name; a later binding of
    // the same name replaces the earlier one. The factory must return a command.
    void RegisterCommand(const std::string& name, CommandFactory factory);
    template <typename C>
    void RegisterCommand(const std::string& name) {
        static_assert(std::is_base_of_v<Command, C>);
        RegisterCommand(name, [] { return std::make_unique<C>(); });
    }
    bool HasCommand(std::string_view name) const;
    void RemoveCommand(std::string_view name);

    // ---- Mediators ----

    // Registers the mediator under its name, reads its interests and calls its OnRegister. Returns false,
    // changing nothing, when a mediator of that name is already registered (a warning is logged). A null
    // mediator is a caller's mistake and throws std::invalid_argument.
    bool RegisterMediator(std::shared_ptr<Mediator> mediator);
    // The mediator registered under `name`, or null.
    std::shared_ptr<Mediator> RetrieveMediator(std::string_view name) const;
    template <typename M>
    std::shared_ptr<M> RetrieveMediatorAs(std::string_view name) const {
        return std::dynamic_pointer_cast<M>(RetrieveMediator(name));
    }
    bool HasMediator(std::string_view name) const;
    // Unregisters the mediator, calls its OnRemove and returns it; null (and nothing else) when no mediator
    // of that name is registered.
    std::shared_ptr<Mediator> RemoveMediator(std::string_view name);

    // ---- Notifications ----

    void SendNotification(std::string name, std::any body = {}, std::string type = {});
    void NotifyObservers(const Notification& notification);

protected:
    Facade() = default;

    // Called once when the facade is created, before anyone else can reach it; binds the commands.
    virtual void InitializeController() {}

private:
    struct MediatorEntry {
        std::shared_ptr<Mediator> mediator;
        std::vector<std::string> interests;
        bool registered = true;
    };

    static std::atomic<Facade*>& PublishedSlot();
    static std::unique_ptr<Facade>& OwnedSlot();

    std::map<std::string, CommandFactory, std::less<>> mCommands;
    std::map<std::string, std::shared_ptr<MediatorEntry>, std::less<>> mMediators;
    // Per notification name, the interested mediators in registration order.
    std::map<std::string, std::vector<std::shared_ptr<MediatorEntry>>, std::less<>> mObservers;
};

// ---- Template definitions ----

template <typename T>
T& Facade::SlotInstance() {
    static_assert(std::is_base_of_v<Facade, T>);
    Facade* facade = PublishedSlot().load(std::memory_order_acquire);
    if (facade == nullptr) {
        std::lock_guard lock(InstanceLock());
        auto& owned = OwnedSlot();
        if (owned == nullptr) {
            owned = std::make_unique<T>();
            try {
                owned->InitializeController();
            } catch (...) {
                owned.reset();
                throw;
            }
            PublishedSlot().store(owned.get(), std::memory_order_release);
        }
        facade = owned.get();
    }
    auto* typed = dynamic_cast<T*>(facade);
    SKIFF_ASSERT(typed != nullptr);
    return *typed;
}

template <typename T, typename... Args>
std::unique_ptr<T> Facade::Create(Args&&... args) {
    static_assert(std::is_base_of_v<Facade, T>);
    auto facade = std::make_unique<T>(std::forward<Args>(args)...);
    static_cast<Facade&>(*facade).InitializeController();
    return facade;
}

} // namespace skiff::engine
