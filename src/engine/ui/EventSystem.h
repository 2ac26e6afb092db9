#pragma once
// EventSystem: turns the app's raw input into UI events, in the input step of each frame. A press goes to
// the topmost raycast target under the pointer (through every enabled raycaster); from there each event
// climbs to the nearest object with a handler for it: press, release, click (press and release on the same
// object without a drag in between), begin drag once the pointer moved DragThreshold() pixels, drag, end
// drag, drop on the object under the released pointer, and scroll. Keys and typed text go to the selected
// object; focus changes reach the application's pause listeners.
//
// Handlers may destroy objects, take the selection or start other presses: every object is held by a weak
// handle and looked up again after each call, and an exception leaving a handler is logged and ends only
// that call.

#include "engine/base/Math.h"
#include "engine/input/InputEvents.h"
#include "engine/object/Object.h"
#include "engine/ui/PointerEventData.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace skiff::engine {

class App;
class Camera;
class Component;
class ScreenObject;

class EventSystem {
public:
    // Pixels a pressed pointer moves before a drag begins.
    static constexpr float DEFAULT_DRAG_THRESHOLD = 10;
    // Seconds between two presses that still count as one more click in a row.
    static constexpr double DOUBLE_CLICK_TIME = 0.3;

    // Made on first use by App::Extension; use Of.
    explicit EventSystem(App& app);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The app's event system, made (and hooked into the frame's input step) on first use.
    static EventSystem& Of(App& app);

    float DragThreshold() const { return mDragThreshold; }
    void SetDragThreshold(float pixels) { mDragThreshold = pixels < 0 ? 0 : pixels; }

    // The input step: drains the app's raw input and dispatches it.
    void Process();
    // Dispatches one raw event now (the input step calls it for each queued event).
    void Handle(const RawInputEvent& event);

    // The selected object (keys and text go to it), or none. Selecting calls the old one's deselect and
    // the new one's select handlers.
    ScreenObject* CurrentSelected() const { return mSelected.Get(); }
    void SetSelected(ScreenObject* object, ScreenObject* pressed = nullptr);

    // The record of a pointer that is down, or none.
    PointerEventData* PressedPointer(int pointerId) const;
    bool IsPointerDown() const { return !mPointers.empty(); }

    // The topmost raycast target under a screen point and the camera its canvas is seen through.
    struct Hit {
        ScreenObject* object = nullptr;
        Camera* camera = nullptr;
    };
    Hit RaycastTop(Vector2 screenPoint) const;

    // Sends an event to the nearest object at or above `start` with a component of handler type H and
    // returns that object (none when no object has one). `call` runs for each such component of it.
    template <typename H>
    ScreenObject* ExecuteHierarchy(ScreenObject* start, const std::function<void(H&)>& call);
    // The nearest object at or above `start` with a component of handler type H, without sending.
    template <typename H>
    static ScreenObject* FindHandler(ScreenObject* start);
    // Sends to the components of handler type H on `object` only; returns whether any had one.
    template <typename H>
    bool Execute(ScreenObject* object, const std::function<void(H&)>& call);

private:
    struct PointerState {
        PointerEventPtr data;
    };

    void PointerDown(const RawInputEvent& event);
    void PointerMove(const RawInputEvent& event);
    void PointerUp(const RawInputEvent& event);
    void Wheel(const RawInputEvent& event);
    void KeyDown(KeyCode key);
    void TextInput(const std::string& text);
    // Moves the pointer to `position`: its delta, what it is over, and its drag.
    void MoveTo(PointerEventData& data, Vector2 position);
    void ProcessDrag(PointerEventData& data);
    bool AcceptsPointer(int pointerId) const;
    // Runs a handler call, logging an exception that leaves it.
    static void Guarded(const Component& target, const std::function<void()>& call);

    App& mApp;
    int mHookToken;
    float mDragThreshold = DEFAULT_DRAG_THRESHOLD;
    std::map<int, PointerState> mPointers;
    // The last click, to count clicks in a row.
    Ref<ScreenObject> mLastClickObject;
    double mLastClickTime = -1;
    int mLastClickCount = 0;
    Ref<ScreenObject> mSelected;
};

} // namespace skiff::engine

#include "engine/object/ScreenObject.h"

namespace skiff::engine {

template <typename H>
ScreenObject* EventSystem::FindHandler(ScreenObject* start) {
    for (ScreenObject* node = start; node != nullptr; node = node->Parent()) {
        for (const auto& component : node->Components())
            if (!component->IsDestroyed() && component->IsActiveAndEnabled() &&
                dynamic_cast<H*>(component.get()) != nullptr)
                return node;
    }
    return nullptr;
}

template <typename H>
bool EventSystem::Execute(ScreenObject* object, const std::function<void(H&)>& call) {
    if (object == nullptr) return false;
    Ref<ScreenObject> target(object);
    // Handles first: a handler may add or destroy components of the object while it runs.
    std::vector<Ref<Component>> handlers;
    for (const auto& component : object->Components())
        if (!component->IsDestroyed() && component->IsActiveAndEnabled() && dynamic_cast<H*>(component.get()))
            handlers.emplace_back(component.get());
    for (const Ref<Component>& handle : handlers) {
        Component* component = handle.Get();
        if (component == nullptr || !target || !component->IsActiveAndEnabled()) continue;
        H* handler = dynamic_cast<H*>(component);
        Guarded(*component, [&] { call(*handler); });
    }
    return !handlers.empty();
}

template <typename H>
ScreenObject* EventSystem::ExecuteHierarchy(ScreenObject* start, const std::function<void(H&)>& call) {
    ScreenObject* target = FindHandler<H>(start);
    if (target != nullptr) Execute<H>(target, call);
    return target;
}

} // namespace skiff::engine
