#pragma once
// UIDelayCall: calls a script function once after a delay counted in real time, so a paused game (time
// scale 0) still gets its call. Get switches the component on again, so one serves delay after delay.

#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"
#include "engine/object/ScreenObject.h"

namespace skiff::host {

class UIDelayCall : public engine::Component {
    SKIFF_COMPONENT(UIDelayCall)
public:
    engine::lua::ScriptFunction onFinish;
    float delayTime = 0;
    engine::lua::ScriptValue data;

    // The component on the object (added when missing), switched on; nullptr for no object.
    static UIDelayCall* Get(engine::ScreenObject* object);
    static UIDelayCall* Get(engine::Component* component);

protected:
    void Update() override;
    void OnDestroy() override;
};

// UIFollower: keeps its object at another transform's world position plus an offset; its own z stays.
class UIFollower : public engine::Component {
    SKIFF_COMPONENT(UIFollower)
public:
    engine::Ref<engine::Transform> follow;
    engine::Vector3 offset;
    engine::Ref<engine::Transform> mTrans;

protected:
    void Start() override;
    void Update() override;
};

} // namespace skiff::host
