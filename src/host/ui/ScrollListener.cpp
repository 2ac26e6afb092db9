// The scroll listener's click timing and its forwarding of drags to a scroll view.
#include "host/ui/ScrollListener.h"

#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Reports pointer events to script functions and shares drags with an optional scroll view.
// OnPointerDown leaves a time stamp that OnPointerClick later measures against to choose between
// two callbacks. In the drag handlers the scroll view comes first and the script second. Most
// script calls go through Tell; OnDrag makes its own because it also passes a position.
ScrollListener* ScrollListener::Get(engine::ScreenObject* object) { return FindOrAddListener<ScrollListener>(object); }

ScrollListener* ScrollListener::Get(engine::Component* component) {
    return FindOrAddListener<ScrollListener>(component);
}

ScrollListener* ScrollListener::Get(engine::ScreenObject* object, engine::ScrollView* scroll) {
    ScrollListener* listener = Get(object);
    if (listener != nullptr) listener->mScroll = engine::Ref<engine::ScrollView>(scroll);
    return listener;
}

float ScrollListener::Now() const { return static_cast<float>(GetApp().GetClock().Time()); }

void ScrollListener::Tell(const engine::lua::ScriptFunction& function, engine::PointerEventData& eventData,
                          const char* name) {
    if (!function) return;
    // The script may assign a new function to the field that `function` refers to, so a copy is
    // called.
    engine::lua::ScriptFunction call = function;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    ReportScriptCall(call.Call(object.Get(), eventData.Shared()), *this, name);
}

void ScrollListener::OnPointerDown(engine::PointerEventData& eventData) {
    // Stamped whether or not onPointerDown is set, because the click is timed from here.
    presstime = Now();
    Tell(onPointerDown, eventData, "onPointerDown");
}

void ScrollListener::OnPointerUp(engine::PointerEventData& eventData) { Tell(onPointerUp, eventData, "onPointerUp"); }

// The choice falls when the click arrives, so onLongPress does not come while the pointer is still
// held. With interval 0.1 and a press at 5.0, a click at 5.05 is onClick and one at 5.3 is
// onLongPress.
void ScrollListener::OnPointerClick(engine::PointerEventData& eventData) {
    // A press of exactly `interval` is still a short click.
    if (Now() - presstime <= interval)
        Tell(onClick, eventData, "onClick");
    else
        Tell(onLongPress, eventData, "onLongPress");
}

void ScrollListener::OnBeginDrag(engine::PointerEventData& eventData) {
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->OnBeginDrag(eventData);
    Tell(onBeginDrag, eventData, "onBeginDrag");
}

void ScrollListener::OnDrag(engine::PointerEventData& eventData) {
    // Stored before the scroll view's early return, so mEventData follows the drag in both cases,
    // while `pos` changes only without a scroll view.
    mEventData = eventData.Shared();
    if (engine::ScrollView* scroll = mScroll.Get()) {
        scroll->OnDrag(eventData);
        return;
    }
    // The position is worked out only if a script wants it. An object without a parent rectangle
    // gets no onDrag call.
    if (!onDrag || !DragPointInParent(*this, parent, eventData, pos)) return;
    engine::lua::ScriptFunction call = onDrag;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    ReportScriptCall(call.Call(object.Get(), mEventData, pos), *this, "onDrag");
}

void ScrollListener::OnEndDrag(engine::PointerEventData& eventData) {
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->OnEndDrag(eventData);
    Tell(onEndDrag, eventData, "onEndDrag");
}

void ScrollListener::OnDestroy() {
    // Has to name every script function field of the class, so extend it along with the header.
    for (engine::lua::ScriptFunction* function :
         {&onBeginDrag, &onDrag, &onEndDrag, &onPointerDown, &onPointerUp, &onClick, &onLongPress}) {
        function->Release();
        *function = {};
    }
    mEventData.reset();
}

} // namespace skiff::host
