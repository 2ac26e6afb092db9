// The item renderer's calls into its script functions.
#include "host/ui/UIItemRenderer.h"

#include "engine/lua/Convert.h"
#include "engine/lua/ScriptValue.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

void UIItemRenderer::Start() {
    UIBaseBehaviour::Start();
    if (!onStart) return;
    engine::lua::ScriptFunction call = onStart;
    ReportScriptCall(call.Call(&GetScreenObject()), *this, "onStart");
}

void UIItemRenderer::CommitData() {
    if (!onCommit) return;
    engine::lua::ScriptFunction call = onCommit;
    // Data set by scripts is a script value; anything else reaches the script as nil.
    const auto* value = std::any_cast<engine::lua::ScriptValue>(&mData);
    ReportScriptCall(call.Call(&GetScreenObject(), value != nullptr ? *value : engine::lua::ScriptValue()), *this,
                     "onCommit");
}

void UIItemRenderer::OnDestroy() {
    if (!onDestroy) return;
    engine::lua::ScriptFunction call = onDestroy;
    ReportScriptCall(call.Call(&GetScreenObject()), *this, "onDestroy");
}

} // namespace skiff::host
