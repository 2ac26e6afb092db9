#pragma once
// PointerListener: tells a script about presses and releases on its object and, while the pointer stays
// down, calls LongPress every `interval` seconds (also at once with `executenow`), at most `maxTimes`
// times per press (0 or less: no limit), then NoticeFunc once.

#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"

namespace skiff::host {

class PointerListener : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
    SKIFF_COMPONENT(PointerListener)
public:
    engine::lua::ScriptFunction PointerDown;
    engine::lua::ScriptFunction PointerUp;
    engine::lua::ScriptFunction LongPress;
    engine::lua::ScriptFunction NoticeFunc;
    engine::lua::ScriptValue data;
    float interval = 0.2f;
    bool executenow = false;
    int maxTimes = 0;

    bool isLongPress = false;
    float lastLongPressTime = 0;
    int executeTimes = 0;

    static PointerListener* Get(engine::ScreenObject* object);
    static PointerListener* Get(engine::Component* component);
    // The same, then `data` is set (also on a listener that was already there).
    static PointerListener* Get(engine::ScreenObject* object, engine::lua::ScriptValue value);
    static PointerListener* Get(engine::Component* component, engine::lua::ScriptValue value);

    // PointerDown(object, event, data); with LongPress set, arms the repeats (after an immediate call
    // with executenow).
    void OnPointerDown(engine::PointerEventData& eventData) override;
    // PointerUp(object, event, data); with LongPress set, disarms the repeats.
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    float Now() const;
    // LongPress(object, data); the stamp moves only after a call that did not fail.
    void CallLongPress(bool stamp);
};

} // namespace skiff::host
