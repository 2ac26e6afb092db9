// The listener's script calls.
#include "host/scripting/LuaListener.h"

#include "engine/io/Log.h"
#include "engine/ui/PointerEventData.h"
#include "host/core/AppFacade.h"
#include "host/services/ButtonClickSound.h"

namespace skiff::host {

// Gives a screen object one reusable listener through the Get overloads and turns its start,
// clicks and destruction into calls of the script functions held in the fields. Both
// OnPointerClick forms meet in Click. Script errors take two routes: a click throws them to its
// caller, while Start and OnDestroy log them and carry on.
ButtonClickSound* ButtonClickSound::Find() {
    return dynamic_cast<ButtonClickSound*>(AppFacade::Instance().FindManager(MANAGER_NAME));
}

LuaListener* LuaListener::Get(engine::ScreenObject* object) {
    if (object == nullptr) return nullptr;
    if (LuaListener* existing = object->GetComponent<LuaListener>()) return existing;
    return &object->AddComponent<LuaListener>();
}

LuaListener* LuaListener::Get(engine::Component* component) {
    return component != nullptr ? Get(&component->GetScreenObject()) : nullptr;
}

LuaListener* LuaListener::Get(engine::ScreenObject* object, engine::lua::ScriptValue value) {
    LuaListener* listener = Get(object);
    // Replaces whatever an earlier caller stored, so the last value given is the one later calls
    // hand to the script.
    if (listener != nullptr) listener->data = std::move(value);
    return listener;
}

LuaListener* LuaListener::Get(engine::Component* component, engine::lua::ScriptValue value) {
    return component != nullptr ? Get(&component->GetScreenObject(), std::move(value)) : nullptr;
}

void LuaListener::OnPointerClick(const engine::lua::ScriptValue& eventData) { Click(eventData); }

void LuaListener::OnPointerClick(engine::PointerEventData& eventData) { Click(eventData.Shared()); }

template <typename E>
void LuaListener::Click(const E& eventData) {
    if (!onClick) return;
    if (openClickSound) {
        // A missing sound component skips only the sound; the script is still called.
        if (ButtonClickSound* sound = ButtonClickSound::Find()) sound->PlayButClickSound(clickSound);
    }
    // Held for the call: the script may clear or replace the field (or destroy the object) meanwhile.
    engine::lua::ScriptFunction call = onClick;
    engine::Ref<engine::ScreenObject> object(&GetScreenObject());
    call.Call(object.Get(), data, eventData).ThrowIfFailed();
}

void LuaListener::Start() {
    if (!onStart) return;
    engine::lua::CallStatus status = onStart.Call(data);
    if (status.Failed())
        engine::Log::Error("LuaListener '" + GetScreenObject().Name() + "' onStart: " + status.ErrorText());
}

void LuaListener::OnDestroy() {
    if (onDestroy) {
        // The field is emptied before the call, so a script that looks at onDestroy meanwhile
        // finds it unset. `data` stays valid until the call is over.
        engine::lua::ScriptFunction call = std::move(onDestroy);
        onDestroy = {};
        engine::lua::CallStatus status = call.Call(data);
        call.Release();
        if (status.Failed())
            engine::Log::Error("LuaListener '" + GetScreenObject().Name() + "' onDestroy: " + status.ErrorText());
    }
    // Reached without an onDestroy and after a failed one too, so the script references are
    // dropped either way.
    onStart.Release();
    onClick.Release();
    onStart = {};
    onClick = {};
    data.Release();
    data = {};
}

} // namespace skiff::host
