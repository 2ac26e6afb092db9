#pragma once
// The handler interfaces the event system looks for on screen objects. An event goes to the nearest
// object, from the one under the pointer up through its parents, that has a component implementing the
// handler; every such component on that object receives it.

#include "engine/input/InputEvents.h"

#include <string>

namespace skiff::engine {

class PointerEventData;
class ScreenObject;

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};

class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};

class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};

// Sent at the press to the object that would take a drag, before any drag starts.
class IInitializePotentialDragHandler {
public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};

class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& eventData) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};

class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& eventData) = 0;
};

class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

// Selection: a press selects the nearest object with a select handler (an input field, a dropdown) and
// deselects the previous one; key presses and typed text go to the selected object.
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() {}
    // `next` is the raw object of the press that moved the selection away (none when code cleared it).
    virtual void OnDeselect(ScreenObject* next) { (void)next; }
    virtual void OnKeyDown(KeyCode key) { (void)key; }
    virtual void OnTextInput(const std::string& text) { (void)text; }
};

} // namespace skiff::engine
