// The drag listener's forwarding, and its press mode for items of a scrolled list.
#include "host/ui/DragListener.h"

#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Passes pointer events on to script functions and, in press mode, decides whether a drag belongs
// to the list or to the item. OnPointerDown stamps the time and arms the press, and Update polls
// the clock and fires onLongPress. OnDrag then reads isLongPress, which nothing here sets to true,
// so the pick is the script's to make. The press flags are shared by all handlers and are cleared
// together by ClearPress on release, drop or end of drag.
DragListener* DragListener::Get(engine::ScreenObject* object) { return FindOrAddListener<DragListener>(object); }

DragListener* DragListener::Get(engine::Component* component) { return FindOrAddListener<DragListener>(component); }

// Press mode goes on even when `scroll` is null, and the other two overloads never turn it off
// again on a listener they find.
DragListener* DragListener::Get(engine::ScreenObject* object, engine::ScrollView* scroll) {
    DragListener* listener = Get(object);
    if (listener != nullptr) {
        listener->mScroll = engine::Ref<engine::ScrollView>(scroll);
        listener->isOpenPress = true;
    }
    return listener;
}

float DragListener::Now() const { return static_cast<float>(GetApp().GetClock().Time()); }

void DragListener::Tell(const engine::lua::ScriptFunction& function, engine::PointerEventData& eventData,
                        const char* name) {
    if (!function) return;
    // `function` refers to one of the listener's own fields, which the script may replace while it
    // runs, so the call is made on a copy.
    engine::lua::ScriptFunction call = function;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    ReportScriptCall(call.Call(object.Get(), eventData.Shared()), *this, name);
}

void DragListener::ClearPress() {
    isLongPress = false;
    isinPress = false;
    sliding = false;
}

void DragListener::OnPointerDown(engine::PointerEventData& eventData) {
    if (isOpenPress) {
        lastLongPressTime = Now();
        isOnce = false;
        isinPress = true;
        // Update has no event of its own, so the press event is kept for the onLongPress call.
        mEventData = eventData.Shared();
    }
    Tell(onPointerDown, eventData, "onPointerDown");
}

void DragListener::Update() {
    // The comparison is strict: with interval 0.3, a press stamped at 10.0 fires in the first
    // frame later than 10.3, unless a drag has scrolled by then.
    if (!isOpenPress || sliding || !isinPress || isOnce || !(Now() - lastLongPressTime > interval)) return;
    if (onLongPress) {
        engine::lua::ScriptFunction call = onLongPress;
        engine::Ref<engine::ScreenObject> object(&GetScreenObject());
        ReportScriptCall(call.Call(object.Get(), mEventData), *this, "onLongPress");
    }
    // Set even when onLongPress is empty or its call failed, so a press gets one try and not one
    // per frame.
    isOnce = true;
}

void DragListener::OnBeginDrag(engine::PointerEventData& eventData) {
    if (isOpenPress && !isLongPress) {
        if (engine::ScrollView* scroll = mScroll.Get()) scroll->OnBeginDrag(eventData);
    }
    Tell(onBeginDrag, eventData, "onBeginDrag");
}

void DragListener::OnDrag(engine::PointerEventData& eventData) {
    mEventData = eventData.Shared();
    if (isOpenPress && !isLongPress) {
        if (engine::ScrollView* scroll = mScroll.Get()) scroll->OnDrag(eventData);
        // Keeps Update from firing onLongPress for the rest of this press, even if the finger
        // comes to rest again.
        sliding = true;
        return;
    }
    if (!onDrag || !DragPointInParent(*this, parent, eventData, pos)) return;
    engine::lua::ScriptFunction call = onDrag;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    ReportScriptCall(call.Call(object.Get(), mEventData, pos), *this, "onDrag");
}

void DragListener::OnEndDrag(engine::PointerEventData& eventData) {
    if (isOpenPress) {
        // The list gets the end of a picked drag too, since the pick may have come after the list
        // saw the beginning.
        if (engine::ScrollView* scroll = mScroll.Get()) scroll->OnEndDrag(eventData);
        // Cleared before the script is told, so onEndDrag already reads isLongPress as false;
        // OnDrop does it the other way round.
        ClearPress();
    }
    Tell(onEndDrag, eventData, "onEndDrag");
}

void DragListener::OnDrop(engine::PointerEventData& eventData) {
    Tell(onDrop, eventData, "onDrop");
    if (isOpenPress) ClearPress();
}

void DragListener::OnPointerUp(engine::PointerEventData& eventData) {
    if (isOpenPress) ClearPress();
    Tell(onPointerUp, eventData, "onPointerUp");
}

void DragListener::OnDestroy() {
    // Lists every script function field of the class; a new one has to be added here to be
    // released as well.
    for (engine::lua::ScriptFunction* function :
         {&onBeginDrag, &onDrag, &onEndDrag, &onDrop, &onPointerDown, &onPointerUp, &onLongPress}) {
        function->Release();
        *function = {};
    }
    mEventData.reset();
}

} // namespace skiff::host
