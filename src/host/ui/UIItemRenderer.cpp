// The item renderer's calls into its script functions.
#include "host/ui/UIItemRenderer.h"

#include "engine/lua/Convert.h"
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
    ReportScriptCall(call.Call(&GetScreenObject(), mData), *this, "onCommit");
}

void UIItemRenderer::OnDestroy() {
    if (!onDestroy) return;
    engine::lua::ScriptFunction call = onDestroy;
    ReportScriptCall(call.Call(&GetScreenObject()), *this, "onDestroy");
}

} // namespace skiff::host
