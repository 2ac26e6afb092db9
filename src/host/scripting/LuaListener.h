#pragma once
// LuaListener: the component through which a script hears about a screen object: its start, its clicks
// (with the click sound played first) and its destruction. The script stores its own functions and a data
// value in the public fields; every call hands the data back.

#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"

#include <string>

namespace skiff::host {

class LuaListener : public engine::Component, public engine::IPointerClickHandler {
    SKIFF_COMPONENT(LuaListener)
public:
    engine::lua::ScriptFunction onStart;
    engine::lua::ScriptFunction onDestroy;
    engine::lua::ScriptFunction onClick;
    std::string clickSound;
    bool openClickSound = true;
    engine::lua::ScriptValue data;

    // The object's listener, added when it has none; nullptr for no object. A component stands for its
    // object.
    static LuaListener* Get(engine::ScreenObject* object);
    static LuaListener* Get(engine::Component* component);
    // The same, then `data` is set to the value, also on a listener that already existed.
    static LuaListener* Get(engine::ScreenObject* object, engine::lua::ScriptValue value);
    static LuaListener* Get(engine::Component* component, engine::lua::ScriptValue value);

    // A completed click: nothing without onClick (not even the sound); otherwise the click sound (when
    // openClickSound is on), then onClick(object, data, eventData). A script error in onClick is not
    // caught: it throws engine::lua::ScriptError to the caller.
    void OnPointerClick(const engine::lua::ScriptValue& eventData);
    // The same for a click the event system delivers: the script gets the pointer event record.
    void OnPointerClick(engine::PointerEventData& eventData) override;

protected:
    template <typename E>
    void Click(const E& eventData);

    // onStart(data). The frame loop has no one to hand a script error to, so it is logged.
    void Start() override;
    // onDestroy(data) (a script error is logged), then every function is released and data cleared.
    void OnDestroy() override;
};

} // namespace skiff::host
