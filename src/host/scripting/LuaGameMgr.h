#pragma once
// LuaGameMgr: the Lua runtime manager, a manager component on the main object (it implements the
// managers' Initialize without deriving from GameMgr). It owns the one Lua state of the application: set
// up with the native libraries and every binding when the component wakes, started by Initialize (script
// bundles, "main.lua" and its "main", the "pause"/"resume" handlers, the per-frame driver), rebuilt by
// Restart, and asked for script functions by dotted name.

#include "engine/loop/Routine.h"
#include "engine/lua/ScriptFunction.h"
#include "host/core/GameMgr.h"
#include "host/core/ScriptStateOwner.h"
#include "host/scripting/LuaClient.h"
#include "host/scripting/LuaLoader.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class LuaGameMgr : public LuaClient, public IManager, public ScriptStateOwner {
    SKIFF_COMPONENT(LuaGameMgr)
public:
    static constexpr std::string_view MAIN_SCRIPT = "main.lua"; // sic: the file name the content uses
    static_assert(TYPE_NAME == ScriptStateOwner::MANAGER_NAME);

    engine::lua::LuaState* OwnedScriptState() const override { return State(); }

    // The loader made for the current state.
    std::shared_ptr<LuaLoader> luaLoader;
    // The main script's "pause" and "resume", or unset; released at every restart.
    engine::lua::ScriptFunction appPaused;
    engine::lua::ScriptFunction appResume;

    // Registers the script bundles, runs the main script and its "main", keeps "pause" and "resume" and
    // starts the per-frame driver. A script error (or a main script that cannot be found) throws
    // engine::lua::ScriptError carrying the Lua error text; the driver then does not start. Once started,
    // a further call only logs a warning until Restart.
    void Initialize() override;

    // A step sequence for the caller to run and wait for: tears the state down (every script function of it
    // becomes invalid), waits a frame, sets a new loader and state up, waits a frame. No script runs until
    // the next Initialize.
    engine::Routine Restart();

    // The function at the dotted global path ("network.onmessage"); unset when there is no state or no
    // such function (the state logs the missing one).
    engine::lua::ScriptFunction GetFunction(std::string_view name) const;

    // The application going to the background (true) or coming back (false): calls "pause" or "resume"
    // when the main script defined them. A script error there is logged.
    void OnApplicationPause(bool paused);

    // True from a successful Initialize until the next restart.
    bool IsStarted() const { return mStarted; }

    // ---- Development runs (`skiff script`) ----
    // Scripts come from these folders (file mode) instead of the script bundles, for this state and every
    // later one.
    void UseScriptFolders(std::vector<std::string> folders);
    // The folders every Lua manager made from now on starts with (the launch's choice; empty: bundles).
    static void SetLaunchScriptFolders(std::vector<std::string> folders) { LaunchScriptFolders() = std::move(folders); }
    // The file Initialize runs in place of "main.lua".
    void SetMainScript(std::string fileName) { mMainScript = std::move(fileName); }
    const std::string& MainScript() const { return mMainScript; }

protected:
    std::shared_ptr<ScriptFileLoader> InitLoader() override;
    void OpenLibs() override;
    // While enabled, the application's focus changes reach OnApplicationPause.
    void OnEnable() override;
    void OnDisable() override;

private:
    // Class-wide by nature: the launch's choice of where scripts come from, one launch per process.
    static std::vector<std::string>& LaunchScriptFolders() {
        static std::vector<std::string> folders;
        return folders;
    }
    void StartMain();
    void ApplyScriptFolders(LuaLoader& loader) const;

    std::vector<std::string> mScriptFolders = LaunchScriptFolders();
    std::string mMainScript{MAIN_SCRIPT};
    bool mStarted = false;
    int mPauseListenerToken = 0;
};

} // namespace skiff::host
