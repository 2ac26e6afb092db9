#pragma once
// The Lua runtime's client component: it owns the Lua state and sets it up through hooks its subclass
// fills in (the file loader, the native libraries, a last step once the bindings are in), starts the
// per-frame driver on request, forwards scene loads to the scripts, and tears everything down when it is
// destroyed or asked to. LuaGameMgr is the one subclass.

#include "engine/lua/LuaState.h"
#include "engine/object/Component.h"
#include "host/scripting/ScriptFileLoader.h"
#include "host/scripting/ScriptFrameDriver.h"

#include <memory>

namespace skiff::host {

class LuaClient : public engine::Component {
public:
    LuaClient() = default;
    ~LuaClient() override;

    // The state while there is one; nullptr between a tear-down and the next set-up.
    engine::lua::LuaState* State() const { return mState.get(); }
    ScriptFrameDriver* Looper() const { return mLooper.Get(); }

protected:
    // ---- Set-up hooks, in the order SetUpClient calls them ----
    // 1. The file loader of the new state (kept alive by the state for as long as it reads files).
    virtual std::shared_ptr<ScriptFileLoader> InitLoader() = 0;
    // 3. Libraries opened once the state exists.
    virtual void OpenLibs() {}
    // 5. The last step, after the bindings are registered.
    virtual void LoadLuaFiles() {}

    // Runs the set-up: loader, new state (2), libraries, clearing the stack and registering every binding
    // (4), then LoadLuaFiles. A state that cannot be made or bound throws; there is then no state.
    void SetUpClient();
    // Unhooks the scene-loaded forwarding, destroys the per-frame driver and disposes the state: every
    // script function of that state reads unset from here on. Idempotent.
    void DestroyClient();
    // Adds the per-frame driver beside this component (once per state).
    void StartLooper();

    void Awake() override { SetUpClient(); }
    void OnDestroy() override { DestroyClient(); }

private:
    std::unique_ptr<engine::lua::LuaState> mState;
    engine::Ref<ScriptFrameDriver> mLooper;
    int mSceneLoadedToken = 0;
};

} // namespace skiff::host
