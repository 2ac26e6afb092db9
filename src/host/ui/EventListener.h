#pragma once
// EventListener: a host-side click callback on a screen object (not visible to scripts).

#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"

#include <functional>

namespace skiff::host {

class EventListener : public engine::Component, public engine::IPointerClickHandler {
    SKIFF_COMPONENT(EventListener)
public:
    std::function<void(engine::ScreenObject&)> onClick;

    static EventListener* Get(engine::ScreenObject* object);
    static EventListener* Get(engine::Component* component);

    // onClick(object), when set.
    void OnPointerClick(engine::PointerEventData& eventData) override;
};

} // namespace skiff::host
