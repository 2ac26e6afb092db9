// The Lua runtime manager's start, restart, function look-up and pause events.
#include "host/scripting/LuaGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/MgrUtil.h"

#include "engine/input/InputEvents.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "luamods/LuaModules.h"

namespace skiff::host {

namespace {

// Opened at set-up in this order (the rest, "socket.core" and "mime.core" with their companions, load
// on demand): each lands in package.loaded, and struct and lpeg also set their globals.
constexpr const char* OPEN_AT_SET_UP = R"LUA(
for _, name in ipairs({"sproto.core", "pb", "struct", "lpeg", "cjson"}) do require(name) end
)LUA";

} // namespace

std::shared_ptr<ScriptFileLoader> LuaGameMgr::InitLoader() {
    luaLoader = std::make_shared<LuaLoader>();
    ApplyScriptFolders(*luaLoader);
    return luaLoader;
}

void LuaGameMgr::OpenLibs() {
    engine::lua::LuaState* state = State();
    luamods::OpenLibraries(state->Raw());
    auto opened = state->RunChunk(OPEN_AT_SET_UP, "=[open libraries]");
    if (!opened.Ok()) throw std::runtime_error("the native Lua libraries do not open: " + opened.ErrorText());
}

void LuaGameMgr::UseScriptFolders(std::vector<std::string> folders) {
    mScriptFolders = std::move(folders);
    if (luaLoader) ApplyScriptFolders(*luaLoader);
}

void LuaGameMgr::ApplyScriptFolders(LuaLoader& loader) const {
    if (mScriptFolders.empty()) return;
    loader.bundleMode = false;
    for (const std::string& folder : mScriptFolders) loader.AddSearchPath(folder);
}

void LuaGameMgr::Initialize() {
    engine::lua::LuaState* state = State();
    if (state == nullptr) throw engine::lua::ScriptError("LuaGameMgr: there is no Lua state to start");
    // A second start of the same state would open the script bundles twice and run main again.
    if (mStarted) {
        engine::Log::Warning("LuaGameMgr: the scripting has started already; Restart comes first");
        return;
    }
    if (luaLoader) luaLoader->InitBundles();
    StartMain();
    // A main script that restarted the scripting has left nothing to start: the restart's own sequence
    // builds the next state, and the next Initialize starts it.
    if (State() == nullptr) return;
    StartLooper();
    mStarted = true;
}

void LuaGameMgr::StartMain() {
    // NOTE: a script may restart the scripting while it runs, at the top level of the main script or
    // inside `main`; that disposes the state object, so it is asked for afresh after every call.
    auto ran = State()->DoFile(mMainScript);
    if (!ran.Ok()) {
        // A main script missing because the script list was refused names that cause: the error reaches
        // the log under whichever boot step sent "Startup", far from the list.
        std::string cause = luaLoader && luaLoader->bundleMode && !luaLoader->ListProblem.empty()
                                ? " (no script bundles: " + luaLoader->ListProblem + ")"
                                : "";
        throw engine::lua::ScriptError(ran.ErrorText() + cause);
    }
    if (State() == nullptr) return;
    engine::lua::ScriptFunction main = State()->GetFunction("main");
    engine::lua::CallStatus status = main.Call();
    main.Release();
    status.ThrowIfFailed();
    if (State() == nullptr) return;
    appPaused = State()->GetFunction("pause");
    appResume = State()->GetFunction("resume");
}

engine::Routine LuaGameMgr::Restart() {
    // The manager may go while the caller waits between the steps; then there is nothing to rebuild.
    engine::Ref<LuaGameMgr> self(this);
    appPaused.Release();
    appResume.Release();
    mStarted = false;
    DestroyClient();
    co_await engine::NextFrame{};
    if (!self) co_return;
    SetUpClient();
    co_await engine::NextFrame{};
}

engine::lua::ScriptFunction LuaGameMgr::GetFunction(std::string_view name) const {
    engine::lua::LuaState* state = State();
    if (state == nullptr || !state->IsOpen()) return {};
    return state->GetFunction(name);
}

void LuaGameMgr::OnEnable() {
    mPauseListenerToken =
        engine::InputEvents::Of(GetApp()).AddPauseListener([handle = engine::Ref<LuaGameMgr>(this)](bool paused) {
            if (LuaGameMgr* self = handle.Get()) self->OnApplicationPause(paused);
        });
}

void LuaGameMgr::OnDisable() { engine::InputEvents::Of(GetApp()).RemovePauseListener(mPauseListenerToken); }

void LuaGameMgr::OnApplicationPause(bool paused) {
    const engine::lua::ScriptFunction& handler = paused ? appPaused : appResume;
    if (!handler) return;
    engine::lua::CallStatus status = handler.Call();
    if (status.Failed())
        engine::Log::Error(std::string("Lua ") + (paused ? "pause" : "resume") + " failed: " + status.ErrorText());
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
LuaGameMgr* MgrUtil::GetLuaGameMgr() { return AppFacade::Instance().GetManager<LuaGameMgr>(); }

} // namespace skiff::host
