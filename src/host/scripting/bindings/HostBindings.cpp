// The order of the binding groups: engine types first, as the host's classes derive from them.
#include "host/scripting/bindings/HostBindings.h"

#include "engine/loop/App.h"
#include "host/scripting/bindings/BindingGroups.h"

namespace skiff::host {

namespace bindings {

// Turns the nullable current application into a reference, so callers need no null test of their
// own; without an application they get an exception.
engine::App& CurrentApp() {
    // Looked up afresh on each call, not cached, so a replaced application is picked up.
    engine::App* app = engine::App::Current();
    if (app == nullptr) throw std::runtime_error("no application is running");
    return *app;
}

// Throws as CurrentApp does, before any world is asked for.
engine::World& CurrentWorld() { return CurrentApp().GetWorld(); }

} // namespace bindings

void RegisterHostBindings(engine::lua::LuaState& state) {
    // One binder serves all groups. A group whose classes name a base from another group, as the
    // media and net managers do with GameMgr, must stay below the group that registers it.
    engine::lua::Binder binder(state);
    bindings::BindEngineObjects(binder);
    bindings::BindEngineUi(binder);
    bindings::BindEngineControls(binder);
    bindings::BindEngineServices(binder);
    bindings::BindCore(binder);
    bindings::BindResources(binder);
    bindings::BindScriptHost(binder);
    bindings::BindInputListeners(binder);
    bindings::BindUiLayers(binder);
    bindings::BindPlatformBridge(binder);
    bindings::BindNet(binder);
    bindings::BindPathfinding(binder);
    bindings::BindRendering(binder);
    bindings::BindMedia(binder);
    bindings::BindWidgets(binder);
    bindings::BindAnimation(binder);
}

} // namespace skiff::host
