#pragma once
// UIItemRenderer: the data-bound cell of a list. It forwards its start, each data commit and its
// destruction to script functions; `eventHandler` is kept for the scripts and never called here.

#include "engine/lua/ScriptFunction.h"
#include "host/ui/BaseView.h"

namespace skiff::host {

class UIItemRenderer : public UIBaseBehaviour {
    SKIFF_COMPONENT(UIItemRenderer)
public:
    engine::lua::ScriptFunction eventHandler;
    engine::lua::ScriptFunction onStart;
    engine::lua::ScriptFunction onCommit;
    engine::lua::ScriptFunction onDestroy;

protected:
    void Start() override;
    void CommitData() override;
    void OnDestroy() override;
};

} // namespace skiff::host
