// The host-side click listener.
#include "host/ui/EventListener.h"

#include "host/ui/ListenerSupport.h"

namespace skiff::host {

EventListener* EventListener::Get(engine::ScreenObject* object) { return FindOrAddListener<EventListener>(object); }

EventListener* EventListener::Get(engine::Component* component) { return FindOrAddListener<EventListener>(component); }

void EventListener::OnPointerClick(engine::PointerEventData&) {
    if (!onClick) return;
    // A copy: the callback may replace itself.
    auto call = onClick;
    call(GetScreenObject());
}

} // namespace skiff::host
