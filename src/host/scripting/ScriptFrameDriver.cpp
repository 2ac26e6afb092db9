// Frame events forwarded to the scripts.
#include "host/scripting/ScriptFrameDriver.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"

namespace skiff::host {

// Forwards the frame's Update and LateUpdate to script globals of the same names, with both delta
// times going to Update only. PushGlobalFunction leaves the function on the stack when it returns
// true and the stack as it was otherwise.
bool PushGlobalFunction(engine::lua::StateCore& core, const char* name) {
    lua_pushstring(core.L, name);
    // A raw read skips metamethods, so an undefined global triggers no script `__index`.
    lua_rawget(core.L, LUA_GLOBALSINDEX);
    if (lua_isfunction(core.L, -1)) return true;
    lua_pop(core.L, 1);
    return false;
}

void ReportGlobalFailure(const char* name, const engine::lua::CallStatus& status) {
    if (status.Failed()) engine::Log::Error(std::string("Lua ") + name + " failed: " + status.ErrorText());
}

void ScriptFrameDriver::Update() {
    engine::Clock& clock = GetApp().GetClock();
    CallGlobalIfDefined(mCore.lock(), "Update", clock.DeltaTime(), clock.UnscaledDeltaTime());
}

void ScriptFrameDriver::LateUpdate() { CallGlobalIfDefined(mCore.lock(), "LateUpdate"); }

} // namespace skiff::host
