#pragma once
// What the input listeners share: finding or adding a listener on an object, logging a failed script
// call with the listener it came from, and turning a pointer's screen position into a point of the
// dragged object's parent rectangle.

#include "engine/base/Math.h"
#include "engine/lua/CallStatus.h"
#include "engine/object/Object.h"
#include "engine/object/ScreenObject.h"

#include <string_view>

namespace skiff::engine {
class PointerEventData;
class RectTransform;
} // namespace skiff::engine

namespace skiff::host {

// The object's listener of type L, added when it has none; nullptr for no object. A component (a
// transform among them) stands for its object.
template <typename L>
L* FindOrAddListener(engine::ScreenObject* object) {
    if (object == nullptr) return nullptr;
    if (L* existing = object->GetComponent<L>()) return existing;
    return &object->AddComponent<L>();
}
template <typename L>
L* FindOrAddListener(engine::Component* component) {
    return component != nullptr ? FindOrAddListener<L>(&component->GetScreenObject()) : nullptr;
}

// Logs a failed call ("DragListener 'Item' onDrag: ..."); returns whether the call succeeded.
bool ReportScriptCall(const engine::lua::CallStatus& status, const engine::Component& listener,
                      std::string_view function);

// The drag position in `parent`'s space: resolves `parent` first (none: the object's parent when that
// is a rectangle, stored for next time). Returns false, leaving `point` alone, when there is no parent
// rectangle. The conversion's own success is not asked for: a point off the plane keeps what it held.
bool DragPointInParent(engine::Component& listener, engine::Ref<engine::RectTransform>& parent,
                       const engine::PointerEventData& eventData, engine::Vector2& point);

} // namespace skiff::host
