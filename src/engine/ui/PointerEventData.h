#pragma once
// PointerEventData: the record of one pointer's current event, handed to every pointer handler and, as
// it stands, to scripts: where the pointer is and was pressed, how far it moved since the last event,
// which button and pointer, how many quick clicks in a row, the objects it pressed, drags and is over,
// and the cameras through which the pressed and the entered objects are seen (none for overlay canvases).

#include "engine/base/Math.h"
#include "engine/input/InputEvents.h"
#include "engine/object/Object.h"

#include <memory>

namespace skiff::engine {

class Camera;
class ScreenObject;

class PointerEventData : public std::enable_shared_from_this<PointerEventData> {
public:
    PointerEventData() = default;

    Vector2 position;      // screen pixels, origin bottom-left
    Vector2 pressPosition; // where the pointer went down
    Vector2 delta;         // movement since the pointer's previous event
    Vector2 scrollDelta;   // wheel notches of a scroll event
    PointerButton button = PointerButton::Left;
    int pointerId = -1;
    int clickCount = 0;   // presses in a row on the same object, each within the double-click time
    double clickTime = 0; // game time of the last press that counted as a click
    bool dragging = false;
    bool eligibleForClick = false;
    // A drag begins once the pointer has moved the event system's threshold from the press; a handler
    // that wants every movement (a slider) clears it when the drag is prepared.
    bool useDragThreshold = true;

    Ref<Camera> pressEventCamera;
    Ref<Camera> enterEventCamera;
    // The topmost raycast target under the pointer now, and at the press.
    Ref<ScreenObject> pointerCurrentRaycast;
    Ref<ScreenObject> pointerPressRaycast;
    // The object that took the press (nearest one with a press or click handler), the one that took the
    // drag, the object under the pointer, and the raw object pressed.
    Ref<ScreenObject> pointerPress;
    Ref<ScreenObject> pointerDrag;
    Ref<ScreenObject> pointerEnter;
    Ref<ScreenObject> rawPointerPress;

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }

    // A shared owner of this record: itself when it is shared already, else a copy (for a record made on
    // the stack), so holders can keep it past the call.
    std::shared_ptr<PointerEventData> Shared();
};

using PointerEventPtr = std::shared_ptr<PointerEventData>;

} // namespace skiff::engine
