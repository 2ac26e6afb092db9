#pragma once
// The Lua runtime's per-frame driver: a component beside the runtime client that forwards the frame to the
// scripts, calling their global functions "Update" (with the frame's scaled and unscaled seconds) and
// "LateUpdate" when they define them. A script error there is logged and the frame goes on.

#include "engine/lua/ScriptCall.h"
#include "engine/object/Component.h"

#include <memory>

namespace skiff::host {

class ScriptFrameDriver : public engine::Component {
    SKIFF_COMPONENT(ScriptFrameDriver)
public:
    // The state whose scripts it drives; it never keeps the state alive.
    void Drive(std::weak_ptr<engine::lua::StateCore> core) { mCore = std::move(core); }

protected:
    void Update() override;
    void LateUpdate() override;

private:
    std::weak_ptr<engine::lua::StateCore> mCore;
};

// Pushes the global `name` when it is a function (read raw, so no metamethod runs), else nothing.
bool PushGlobalFunction(engine::lua::StateCore& core, const char* name);
void ReportGlobalFailure(const char* name, const engine::lua::CallStatus& status);

// Calls the global function `name` with the arguments when the scripts define one; a missing global is
// not logged (the driver asks every frame). A failure is logged as an error naming `name`.
template <typename... Args>
void CallGlobalIfDefined(const std::shared_ptr<engine::lua::StateCore>& core, const char* name, Args... args) {
    auto push = [name](engine::lua::StateCore& state) { return PushGlobalFunction(state, name); };
    ReportGlobalFailure(name, engine::lua::detail::CallScript(core.get(), push, args...));
}

} // namespace skiff::host
