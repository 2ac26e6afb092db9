#pragma once
// A named event: any number of handlers, each called with the one value passed to Fire. Handlers may be
// connected and disconnected from any thread; the handler list is replaced as a whole, never edited in
// place, so a Fire in progress keeps calling the list it started with.

#include <any>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace skiff::host {

// A handler with an identity: copies of one EventHandler are the same handler (for Disconnect), two
// handlers made from equal functions are not.
class EventHandler {
public:
    using Function = std::function<void(const std::any& data)>;

    EventHandler() = default;
    explicit EventHandler(Function function) : mFunction(std::make_shared<const Function>(std::move(function))) {}

    void operator()(const std::any& data) const {
        if (mFunction && *mFunction) (*mFunction)(data);
    }
    bool operator==(const EventHandler& other) const { return mFunction == other.mFunction; }

private:
    std::shared_ptr<const Function> mFunction;
};

class EventLib {
public:
    explicit EventLib(std::string name);

    const std::string& Name() const { return mName; }

    // Appends the handler; a handler connected twice is called twice per Fire.
    void Connect(const EventHandler& handler);
    // Removes the most recent connection of the handler; does nothing when it is not connected.
    void Disconnect(const EventHandler& handler);
    void DisconnectAll();
    // Calls the handlers connected when Fire starts, in the order of connection, on this thread.
    void Fire(const std::any& data) const;

private:
    using HandlerList = std::vector<EventHandler>;

    std::string mName;
    std::atomic<std::shared_ptr<const HandlerList>> mHandler;
};

} // namespace skiff::host
