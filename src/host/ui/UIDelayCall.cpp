// The real-time countdown of UIDelayCall, and UIFollower's per-frame follow.
#include "host/ui/UIDelayCall.h"

#include "engine/loop/App.h"
#include "engine/object/Transform.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

UIDelayCall* UIDelayCall::Get(engine::ScreenObject* object) {
    UIDelayCall* call = FindOrAddListener<UIDelayCall>(object);
    // Update switches the component off when a delay ends, so a reused one must be enabled to
    // count again.
    if (call != nullptr) call->SetEnabled(true);
    return call;
}

UIDelayCall* UIDelayCall::Get(engine::Component* component) {
    return component != nullptr ? Get(&component->GetScreenObject()) : nullptr;
}

void UIDelayCall::Update() {
    // With a delay of 0.05 and frames of 0.02 the rest runs 0.03, 0.01, -0.01, so the call comes
    // on the third frame.
    delayTime -= GetApp().GetClock().UnscaledDeltaTime();
    if (delayTime > 0) return;
    // Switched off before the call, so a callback that uses Get to start the next delay is not
    // undone afterwards.
    SetEnabled(false);
    if (!onFinish) return;
    engine::lua::ScriptFunction call = onFinish;
    ReportScriptCall(call.Call(data), *this, "onFinish");
}

void UIDelayCall::OnDestroy() {
    onFinish.Release();
    onFinish = {};
    data = {};
}

void UIFollower::Start() { mTrans = engine::Ref<engine::Transform>(&GetTransform()); }

void UIFollower::Update() {
    engine::Transform* own = mTrans.Get();
    engine::Transform* target = follow.Get();
    if (own == nullptr || target == nullptr) return;
    const engine::Vector3 goal = target->Position() + offset;
    const engine::Vector3 at = own->Position();
    // Only x and y are compared and moved: a target at (3, 4, 9) with offset (1, 0, 5) puts an
    // object at z 2 to (4, 4, 2).
    if (at.x != goal.x || at.y != goal.y) own->SetPosition({goal.x, goal.y, at.z});
}

} // namespace skiff::host
