// The pointer listener's press, release and long-press repeats.
#include "host/ui/PointerListener.h"

#include "engine/loop/App.h"
#include "engine/ui/PointerEventData.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Turns a held press into repeated script calls. OnPointerDown arms the repeats and stamps the
// time, Update compares the clock with that stamp every frame, and OnPointerUp disarms them and
// sets the count back to zero. Calls to LongPress go through CallLongPress, which logs failures
// and can move the stamp.
PointerListener* PointerListener::Get(engine::ScreenObject* object) {
    return FindOrAddListener<PointerListener>(object);
}

PointerListener* PointerListener::Get(engine::Component* component) {
    return FindOrAddListener<PointerListener>(component);
}

PointerListener* PointerListener::Get(engine::ScreenObject* object, engine::lua::ScriptValue value) {
    PointerListener* listener = Get(object);
    if (listener != nullptr) listener->data = std::move(value);
    return listener;
}

PointerListener* PointerListener::Get(engine::Component* component, engine::lua::ScriptValue value) {
    return component != nullptr ? Get(&component->GetScreenObject(), std::move(value)) : nullptr;
}

float PointerListener::Now() const { return static_cast<float>(GetApp().GetClock().Time()); }

void PointerListener::CallLongPress(bool stamp) {
    // Held for the call: the script may replace the field meanwhile.
    engine::lua::ScriptFunction call = LongPress;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    const bool succeeded = ReportScriptCall(call.Call(object.Get(), data), *this, "LongPress");
    // The stamp is the current time, not the old stamp plus `interval`, so a late frame delays the
    // following calls. After a failure it stays put, and Update tries again in the next frame.
    if (stamp && succeeded) lastLongPressTime = Now();
}

void PointerListener::OnPointerDown(engine::PointerEventData& eventData) {
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    if (PointerDown) {
        engine::lua::ScriptFunction call = PointerDown;
        ReportScriptCall(call.Call(object.Get(), eventData.Shared(), data), *this, "PointerDown");
    }
    // Tested after the PointerDown call, so a script that sets LongPress in there still gets
    // repeats for this press.
    if (!LongPress) return;
    if (executenow) {
        ++executeTimes;
        // No stamp is needed here because the press is stamped below in either case.
        CallLongPress(false);
    }
    // Means that repeats are armed, not that a long press has already happened.
    isLongPress = true;
    lastLongPressTime = Now();
}

void PointerListener::OnPointerUp(engine::PointerEventData& eventData) {
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    if (PointerUp) {
        engine::lua::ScriptFunction call = PointerUp;
        ReportScriptCall(call.Call(object.Get(), eventData.Shared(), data), *this, "PointerUp");
    }
    if (LongPress) {
        isLongPress = false;
        executeTimes = 0;
    }
}

void PointerListener::Update() {
    if (!isLongPress || !(Now() - lastLongPressTime > interval)) return;
    if (maxTimes <= 0) {
        CallLongPress(true);
    } else if (executeTimes >= maxTimes) {
        // Disarmed before the notice, so NoticeFunc is not called again in the next frame, even if
        // it fails.
        isLongPress = false;
        if (NoticeFunc) {
            engine::lua::ScriptFunction call = NoticeFunc;
            ReportScriptCall(call.Call(data), *this, "NoticeFunc");
        }
    } else {
        ++executeTimes;
        CallLongPress(true);
    }
}

void PointerListener::OnDestroy() {
    for (engine::lua::ScriptFunction* function : {&PointerDown, &PointerUp, &LongPress, &NoticeFunc}) {
        function->Release();
        *function = {};
    }
}

} // namespace skiff::host
