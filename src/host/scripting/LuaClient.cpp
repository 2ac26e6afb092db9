// Set-up and tear-down of the runtime client's Lua state.
#include "host/scripting/LuaClient.h"

#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "host/scripting/bindings/HostBindings.h"

namespace skiff::host {

namespace {

// What the state shows for a file in messages: a module "network/socket" reads as network/socket.lua.
std::string ChunkNameOf(std::string_view fileName) {
    std::string name = "@" + std::string(fileName);
    if (!fileName.ends_with(".lua")) name += ".lua";
    return name;
}

} // namespace

LuaClient::~LuaClient() = default;

void LuaClient::SetUpClient() {
    DestroyClient();
    std::shared_ptr<ScriptFileLoader> loader = InitLoader();
    auto state = std::make_unique<engine::lua::LuaState>();
    state->SetFileLoader([loader](std::string_view fileName) -> std::optional<engine::lua::LoadedChunk> {
        std::optional<std::vector<uint8_t>> bytes = loader->ReadFile(fileName);
        if (!bytes) return std::nullopt;
        return engine::lua::LoadedChunk{std::string(bytes->begin(), bytes->end()), ChunkNameOf(fileName)};
    });
    mState = std::move(state);
    OpenLibs();
    lua_settop(mState->Raw(), 0);
    RegisterHostBindings(*mState);

    engine::Ref<LuaClient> self(this);
    mSceneLoadedToken = GetWorld().AddSceneLoadedListener([self](size_t sceneIndex) {
        // A copy of the listener list may still call a client torn down during the same load.
        if (self && self->mState)
            CallGlobalIfDefined(self->mState->SharedCore(), "OnSceneLoaded", static_cast<double>(sceneIndex));
    });
    LoadLuaFiles();
}

void LuaClient::DestroyClient() {
    if (mSceneLoadedToken != 0) {
        GetWorld().RemoveSceneLoadedListener(mSceneLoadedToken);
        mSceneLoadedToken = 0;
    }
    if (ScriptFrameDriver* looper = mLooper.Get()) GetWorld().Destroy(*looper);
    mLooper.Reset();
    if (mState) {
        mState->Dispose();
        mState.reset();
    }
}

void LuaClient::StartLooper() {
    if (!mState || mLooper) return;
    ScriptFrameDriver& looper = GetScreenObject().AddComponent<ScriptFrameDriver>();
    looper.Drive(mState->SharedCore());
    mLooper = engine::Ref<ScriptFrameDriver>(&looper);
}

} // namespace skiff::host
