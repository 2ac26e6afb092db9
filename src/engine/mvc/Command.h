#pragma once
// A command of the notification framework: bound to a notification name, created afresh for every
// notification of that name and run once with it.

#include "engine/mvc/Notification.h"

#include <functional>
#include <memory>

namespace skiff::engine {

class Command {
public:
    virtual ~Command() = default;
    virtual void Execute(const Notification& notification) = 0;
};

// Makes the command object for one notification.
using CommandFactory = std::function<std::unique_ptr<Command>()>;

} // namespace skiff::engine
