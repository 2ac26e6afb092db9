#pragma once
// A mediator of the notification framework: a named receiver that stands for one view component, names
// the notifications it wants and handles them.

#include "engine/mvc/Notification.h"

#include <any>
#include <string>
#include <utility>
#include <vector>

namespace skiff::engine {

class Mediator {
public:
    explicit Mediator(std::string name, std::any viewComponent = {})
        : mMediatorName(std::move(name)), mViewComponent(std::move(viewComponent)) {}
    virtual ~Mediator() = default;
    Mediator(const Mediator&) = delete;
    Mediator& operator=(const Mediator&) = delete;

    const std::string& MediatorName() const { return mMediatorName; }

    // The view component is whatever the mediator stands for (usually a Ref to a component).
    const std::any& ViewComponent() const { return mViewComponent; }
    void SetViewComponent(std::any viewComponent) { mViewComponent = std::move(viewComponent); }
    template <typename T>
    const T* ViewComponentAs() const {
        return std::any_cast<T>(&mViewComponent);
    }

    // Read once, when the mediator is registered.
    virtual std::vector<std::string> ListNotificationInterests() const { return {}; }
    virtual void HandleNotification(const Notification& notification) { (void)notification; }

    // Called by the facade after the mediator has been registered, and after it has been removed.
    virtual void OnRegister() {}
    virtual void OnRemove() {}

private:
    std::string mMediatorName;
    std::any mViewComponent;
};

} // namespace skiff::engine
