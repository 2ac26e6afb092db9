// Raw input to UI events: presses, releases, clicks, drags, drops, scrolls, keys, text and focus.
#include "engine/ui/EventSystem.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"

#include <cmath>
#include <exception>

namespace skiff::engine {

// Process runs in the frame's Input phase, draining the queued raw events through Handle. The hook
// captures `this`, so it must not outlive the object; the destructor removes it by its token.
EventSystem::EventSystem(App& app) : mApp(app) {
    mHookToken = app.AddPhaseHook(FramePhase::Input, [this] { Process(); });
}

EventSystem::~EventSystem() { mApp.RemovePhaseHook(mHookToken); }

EventSystem& EventSystem::Of(App& app) { return app.Extension<EventSystem>(); }

void EventSystem::Guarded(const Component& target, const std::function<void()>& call) {
    // The path is read first: the handler may destroy its own object.
    std::string where = target.GetScreenObject().Path() + "' (" + std::string(target.TypeName()) + ")";
    // An exception derived from std::exception ends here, so one failing handler does not stop the
    // events that follow.
    try {
        call();
    } catch (const std::exception& error) {
        // The quote opened here is closed inside `where`, after the object's path.
        Log::Error("UI event handler of '" + where + " failed: " + error.what());
    }
}

void EventSystem::Process() {
    for (const RawInputEvent& event : InputEvents::Of(mApp).Drain()) Handle(event);
}

void EventSystem::Handle(const RawInputEvent& event) {
    switch (event.type) {
    case RawInputEvent::Type::PointerDown: PointerDown(event); break;
    case RawInputEvent::Type::PointerMove: PointerMove(event); break;
    case RawInputEvent::Type::PointerUp: PointerUp(event); break;
    case RawInputEvent::Type::Wheel: Wheel(event); break;
    case RawInputEvent::Type::KeyDown: KeyDown(event.key); break;
    // No handler interface takes a key release, so it is dropped.
    case RawInputEvent::Type::KeyUp: break;
    case RawInputEvent::Type::Text: TextInput(event.text); break;
    case RawInputEvent::Type::Focus: InputEvents::Of(mApp).SetApplicationFocus(event.focused); break;
    }
}

EventSystem::Hit EventSystem::RaycastTop(Vector2 screenPoint) const {
    std::vector<Graphic*> hits = GraphicRaycaster::RaycastAll(mApp.GetWorld(), screenPoint);
    if (hits.empty()) return {};
    Graphic* top = hits.front();
    Hit hit{&top->GetScreenObject(), nullptr};
    // Without a raycaster at or above the object the camera stays null.
    if (GraphicRaycaster* raycaster = top->GetScreenObject().GetComponentInParent<GraphicRaycaster>())
        hit.camera = raycaster->EventCamera();
    return hit;
}

// Non-null just while the pointer is down: PointerDown adds the entry, PointerUp erases it, and
// hovering adds none.
PointerEventData* EventSystem::PressedPointer(int pointerId) const {
    auto found = mPointers.find(pointerId);
    return found != mPointers.end() ? found->second.data.get() : nullptr;
}

bool EventSystem::AcceptsPointer(int pointerId) const {
    // Without multi-touch only the first finger counts; the mouse always does.
    if (pointerId < 0 || mApp.GetDevice().MultiTouchEnabled()) return true;
    // With finger 0 down, finger 1 is refused, but a second press of finger 0 passes so that
    // PointerDown can end the lost one.
    for (const auto& [id, state] : mPointers)
        if (id >= 0 && id != pointerId) return false;
    return true;
}

void EventSystem::SetSelected(ScreenObject* object, ScreenObject* pressed) {
    ScreenObject* previous = mSelected.Get();
    if (previous == object) return;
    // Stored before the handlers run, so an OnDeselect that reads or changes the selection works
    // on the new state.
    mSelected = Ref<ScreenObject>(object);
    if (previous != nullptr)
        Execute<ISelectHandler>(previous, [pressed](ISelectHandler& handler) { handler.OnDeselect(pressed); });
    // The deselect handler may have moved the selection itself.
    if (object != nullptr && mSelected.Get() == object)
        Execute<ISelectHandler>(object, [](ISelectHandler& handler) { handler.OnSelect(); });
}

// ---- Pointers ----

void EventSystem::PointerDown(const RawInputEvent& event) {
    // A refused press leaves no entry in mPointers, so its later moves and release are ignored
    // too.
    if (!AcceptsPointer(event.pointerId)) return;
    // A press on a pointer that is already down (a lost release) ends the old press first.
    if (mPointers.count(event.pointerId) != 0) {
        // The made-up release carries the new press's position, so PointerUp first moves the old
        // press there.
        RawInputEvent release = event;
        release.type = RawInputEvent::Type::PointerUp;
        PointerUp(release);
    }
    auto data = std::make_shared<PointerEventData>();
    // Entered before any handler is called, so PressedPointer already finds this press from inside
    // them.
    mPointers[event.pointerId].data = data;
    data->pointerId = event.pointerId;
    data->button = event.button;
    data->position = event.position;
    data->pressPosition = event.position;
    data->eligibleForClick = true;
    data->useDragThreshold = true;

    const Hit hit = RaycastTop(event.position);
    // Held as a Ref and read again at each step below, since a handler may destroy the object in
    // between.
    Ref<ScreenObject> hitObject(hit.object);
    data->pointerCurrentRaycast = hitObject;
    data->pointerPressRaycast = hitObject;
    data->pointerEnter = hitObject;
    data->enterEventCamera = Ref<Camera>(hit.camera);
    data->pressEventCamera = Ref<Camera>(hit.camera);
    data->rawPointerPress = hitObject;

    // The selection follows the press: the nearest selectable object, or nothing.
    SetSelected(FindHandler<ISelectHandler>(hitObject.Get()), hitObject.Get());

    ScreenObject* press = ExecuteHierarchy<IPointerDownHandler>(
        hitObject.Get(), [&data](IPointerDownHandler& handler) { handler.OnPointerDown(*data); });
    // An object that handles clicks but not presses must still become the press target, or
    // PointerUp would have nothing to click.
    if (press == nullptr) press = FindHandler<IPointerClickHandler>(hitObject.Get());

    const double now = mApp.GetClock().UnscaledTime();
    // Both times are those of presses, because PointerUp stores the press's clickTime. A second
    // press on the same object soon enough turns count 1 into 2; another object or a longer gap
    // starts again at 1.
    if (press != nullptr && mLastClickObject.Get() == press && now - mLastClickTime < DOUBLE_CLICK_TIME)
        data->clickCount = mLastClickCount + 1;
    else
        data->clickCount = 1;
    data->clickTime = now;
    data->pointerPress = Ref<ScreenObject>(press);

    // Looked up separately from the press target, so a button inside a draggable parent can take
    // the press while the parent takes the drag.
    ScreenObject* drag = FindHandler<IDragHandler>(hitObject.Get());
    data->pointerDrag = Ref<ScreenObject>(drag);
    if (drag != nullptr)
        Execute<IInitializePotentialDragHandler>(
            drag, [&data](IInitializePotentialDragHandler& handler) { handler.OnInitializePotentialDrag(*data); });
}

void EventSystem::MoveTo(PointerEventData& data, Vector2 position) {
    // Taken before the position is overwritten: from (10, 10) to (13, 14) gives (3, 4).
    data.delta = position - data.position;
    data.position = position;
    const Hit hit = RaycastTop(position);
    data.pointerCurrentRaycast = Ref<ScreenObject>(hit.object);
    data.pointerEnter = Ref<ScreenObject>(hit.object);
    data.enterEventCamera = Ref<Camera>(hit.camera);
}

void EventSystem::PointerMove(const RawInputEvent& event) {
    auto found = mPointers.find(event.pointerId);
    if (found == mPointers.end()) return; // hovering: nothing listens for it
    // This copy keeps the data alive even if a handler causes the map entry to go.
    PointerEventPtr data = found->second.data;
    MoveTo(*data, event.position);
    ProcessDrag(*data);
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    ScreenObject* drag = data.pointerDrag.Get();
    if (drag == nullptr || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        // Measured from the press, not the last move, so many small steps add up to a drag. A move
        // of (3, 4) counts as 5, and a distance equal to the threshold starts the drag. A handler
        // can clear useDragThreshold at the press to start on the first movement.
        const Vector2 moved = data.position - data.pressPosition;
        const float distance = std::sqrt(moved.x * moved.x + moved.y * moved.y);
        if (data.useDragThreshold && distance < mDragThreshold) return;
        Execute<IBeginDragHandler>(drag, [&data](IBeginDragHandler& handler) { handler.OnBeginDrag(data); });
        // Set after the call, so OnBeginDrag still sees `dragging` as false.
        data.dragging = true;
    }
    // A drag that has started is no longer a click: the pressed object hears its release now.
    if (data.pointerPress.Get() != data.pointerDrag.Get()) {
        if (ScreenObject* press = data.pointerPress.Get())
            Execute<IPointerUpHandler>(press, [&data](IPointerUpHandler& handler) { handler.OnPointerUp(data); });
        // Clearing the target keeps later moves and the real release from sending OnPointerUp
        // again. When press and drag share an object, it stays set and hears the release in
        // PointerUp.
        data.pointerPress.Reset();
        data.rawPointerPress.Reset();
    }
    data.eligibleForClick = false;
    // Read again because OnBeginDrag or OnPointerUp may have destroyed the object.
    if (ScreenObject* target = data.pointerDrag.Get())
        Execute<IDragHandler>(target, [&data](IDragHandler& handler) { handler.OnDrag(data); });
}

void EventSystem::PointerUp(const RawInputEvent& event) {
    auto found = mPointers.find(event.pointerId);
    if (found == mPointers.end()) return;
    PointerEventPtr data = found->second.data;
    // Erased before the handlers run, so they already see the pointer as up; the local copy keeps
    // the data alive.
    mPointers.erase(found);
    // The release may come at a point no move reported. Catching up first can still start or
    // extend a drag, which then decides between click and drop below.
    if (data->position != event.position) {
        MoveTo(*data, event.position);
        ProcessDrag(*data);
    }

    // Tells later whether the release was over anything; the drop itself reads the Ref again, as
    // OnPointerUp may destroy the object.
    ScreenObject* current = data->pointerCurrentRaycast.Get();
    if (ScreenObject* press = data->pointerPress.Get())
        Execute<IPointerUpHandler>(press, [&data](IPointerUpHandler& handler) { handler.OnPointerUp(*data); });

    // Searched upward from the object under the release, so sliding from one child of a button to
    // another still clicks the button.
    ScreenObject* clickHandler = FindHandler<IPointerClickHandler>(data->pointerCurrentRaycast.Get());
    ScreenObject* press = data->pointerPress.Get();
    if (press != nullptr && press == clickHandler && data->eligibleForClick) {
        // Recorded before the handler runs, for the next PointerDown to count double clicks
        // against.
        mLastClickObject = Ref<ScreenObject>(press);
        mLastClickTime = data->clickTime;
        mLastClickCount = data->clickCount;
        Execute<IPointerClickHandler>(press, [&data](IPointerClickHandler& handler) { handler.OnPointerClick(*data); });
    } else if (data->dragging && current != nullptr) {
        ExecuteHierarchy<IDropHandler>(data->pointerCurrentRaycast.Get(),
                                       [&data](IDropHandler& handler) { handler.OnDrop(*data); });
    }
    // Sent after the drop, so the dragged object can react to what the drop target did. `dragging`
    // stays true through both calls.
    if (data->dragging) {
        if (ScreenObject* drag = data->pointerDrag.Get())
            Execute<IEndDragHandler>(drag, [&data](IEndDragHandler& handler) { handler.OnEndDrag(*data); });
    }
    // The data is shared and can outlive the press, so its press and drag state is cleared for
    // whoever still holds it.
    data->dragging = false;
    data->eligibleForClick = false;
    data->pointerPress.Reset();
    data->rawPointerPress.Reset();
    data->pointerDrag.Reset();
}

void EventSystem::Wheel(const RawInputEvent& event) {
    // Never entered in mPointers, so scrolling leaves a press in progress untouched.
    auto data = std::make_shared<PointerEventData>();
    data->pointerId = event.pointerId;
    data->position = event.position;
    data->pressPosition = event.position;
    data->scrollDelta = event.wheelDelta;
    const Hit hit = RaycastTop(event.position);
    data->pointerCurrentRaycast = Ref<ScreenObject>(hit.object);
    data->pointerEnter = Ref<ScreenObject>(hit.object);
    data->enterEventCamera = Ref<Camera>(hit.camera);
    data->pressEventCamera = Ref<Camera>(hit.camera);
    ExecuteHierarchy<IScrollHandler>(hit.object, [&data](IScrollHandler& handler) { handler.OnScroll(*data); });
}

// ---- Keys and text ----

void EventSystem::KeyDown(KeyCode key) {
    // Noted whether or not anything is selected, and before the selected object's handlers run.
    InputEvents::Of(mApp).NoteKeyDown(key);
    if (ScreenObject* selected = mSelected.Get())
        Execute<ISelectHandler>(selected, [key](ISelectHandler& handler) { handler.OnKeyDown(key); });
}

void EventSystem::TextInput(const std::string& text) {
    // Text typed while nothing is selected is dropped.
    if (ScreenObject* selected = mSelected.Get())
        Execute<ISelectHandler>(selected, [&text](ISelectHandler& handler) { handler.OnTextInput(text); });
}

} // namespace skiff::engine
