// The Lua state's set-up (libraries, message handler, host loader, C-stack guards), chunk running and
// function look-up by dotted path.
#include "engine/lua/LuaState.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/lua/Overload.h"

#include <pthread.h>

#include <algorithm>
#include <stdexcept>

namespace skiff::engine::lua {

namespace {

StateCore& CoreUpvalue(lua_State* L) { return *static_cast<StateCore*>(lua_touserdata(L, lua_upvalueindex(1))); }

std::string NormalizedChunkName(std::string_view name) {
    if (!name.empty() && (name.front() == '@' || name.front() == '=')) return std::string(name);
    std::string shown;
    shown.reserve(name.size() + 1);
    shown += '@';
    shown += name;
    return shown;
}

// Turns any error value into text, and leaves the traceback in the registry slot (upvalue 1) rather than
// in the message, so that messages passed up through nested calls stay short.
int MessageHandler(lua_State* L) {
    // Marks the slot first, so that a failed call can tell a handler that failed from one never entered.
    lua_pushboolean(L, 1);
    lua_rawseti(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, lua_upvalueindex(1))));
    if (!lua_isstring(L, 1)) {
        if (luaL_callmeta(L, 1, "__tostring") == 0 || !lua_isstring(L, -1))
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    luaL_traceback(L, L, nullptr, 1);
    lua_rawseti(L, LUA_REGISTRYINDEX, static_cast<int>(lua_tointeger(L, lua_upvalueindex(1))));
    return 1;
}

// Half of the calling thread's stack (at most 32 MiB) may be spent below the outermost host call.
size_t StackBudget() {
    size_t size = 8u << 20;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* address = nullptr;
        size_t found = 0;
        if (pthread_attr_getstack(&attributes, &address, &found) == 0 && found > 0) size = found;
        pthread_attr_destroy(&attributes);
    }
    return std::min<size_t>(size / 2, 32u << 20);
}

// ---- Host loader ----

enum class Loaded { Function, NotFound, Raise };

// Asks the host loader for `fileName` and pushes the compiled chunk (Function), a "no file" note
// (NotFound) or an error message (Raise). All C++ work stays in this frame.
Loaded LoadFromHost(lua_State* L, StateCore& core, const std::string& fileName, const std::string& what) {
    std::string message;
    try {
        if (core.StackExhausted()) {
            message = "stack overflow";
        } else if (!core.loader) {
            lua_pushliteral(L, "\n\tno host file loader");
            return Loaded::NotFound;
        } else if (std::optional<LoadedChunk> chunk = core.loader(fileName); !chunk) {
            std::string note = "\n\tno host file '" + fileName + "'";
            lua_pushlstring(L, note.data(), note.size());
            return Loaded::NotFound;
        } else {
            std::string chunkName = NormalizedChunkName(chunk->chunkName.empty() ? fileName : chunk->chunkName);
            if (luaL_loadbuffer(L, chunk->bytes.data(), chunk->bytes.size(), chunkName.c_str()) == 0)
                return Loaded::Function;
            message = "error loading " + what + ":\n\t" + detail::ErrorValueText(L, -1);
            lua_pop(L, 1);
        }
    } catch (const std::exception& error) {
        message = "error loading " + what + ": " + error.what();
    }
    lua_pushlstring(L, message.data(), message.size());
    return Loaded::Raise;
}

Loaded SearchModule(lua_State* L, StateCore& core) {
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    if (name == nullptr) {
        lua_pushliteral(L, "\n\tno host file for a name that is not a string");
        return Loaded::NotFound;
    }
    std::string moduleName(name, length);
    std::string fileName = moduleName;
    std::replace(fileName.begin(), fileName.end(), '.', '/');
    return LoadFromHost(L, core, fileName, "module '" + moduleName + "' from the host file '" + fileName + "'");
}

// package.loaders entry: the module's chunk, or a note for require's "not found" message.
int HostSearcher(lua_State* L) {
    Loaded loaded = SearchModule(L, CoreUpvalue(L));
    if (loaded == Loaded::Raise) return lua_error(L);
    return 1;
}

Loaded LoadForDoFile(lua_State* L, StateCore& core) {
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    if (name == nullptr) {
        lua_pushliteral(L, "bad argument #1 to 'dofile' (string expected)");
        return Loaded::Raise;
    }
    std::string fileName(name, length);
    Loaded loaded = LoadFromHost(L, core, fileName, "'" + fileName + "'");
    if (loaded == Loaded::NotFound) {
        lua_pop(L, 1);
        std::string message = "cannot open " + fileName;
        lua_pushlstring(L, message.data(), message.size());
        return Loaded::Raise;
    }
    return loaded;
}

// dofile(name) through the host loader; the standard one (upvalue 2) while no loader is set.
int HostDoFile(lua_State* L) {
    StateCore& core = CoreUpvalue(L);
    if (!core.loader) {
        lua_pushvalue(L, lua_upvalueindex(2));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    lua_settop(L, 1);
    if (LoadForDoFile(L, core) == Loaded::Raise) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// ---- C-stack guards for library functions that call back into Lua from C ----

// Calls the original function (upvalue 2) unless the C stack budget is spent.
int GuardedForward(lua_State* L) {
    if (CoreUpvalue(L).StackExhausted()) return luaL_error(L, "stack overflow");
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

void GuardField(lua_State* L, StateCore& core, const char* library, const char* field) {
    lua_getglobal(L, library);
    lua_pushlightuserdata(L, &core);
    lua_getfield(L, -2, field);
    lua_pushcclosure(L, GuardedForward, 2);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

// coroutine.wrap resumes from C too; rebuilt on the guarded resume.
constexpr const char* GUARDED_WRAP = R"LUA(
local create, resume, error = coroutine.create, coroutine.resume, error
local function pass(ok, ...)
    if ok then return ... end
    error((...), 0)
end
coroutine.wrap = function(f)
    local co = create(f)
    return function(...) return pass(resume(co, ...)) end
end
)LUA";

void InstallGuards(lua_State* L, StateCore& core) {
    GuardField(L, core, "string", "gsub");
    GuardField(L, core, "coroutine", "resume");
    if (luaL_loadbuffer(L, GUARDED_WRAP, std::char_traits<char>::length(GUARDED_WRAP), "=[guards]") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
        throw std::logic_error(std::string("cannot install the coroutine guard: ") + lua_tostring(L, -1));
}

void InstallHostLoader(lua_State* L, StateCore& core) {
    // package.loaders: preload first, then the host, then the standard path searchers.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    int loaders = lua_gettop(L);
    int count = static_cast<int>(lua_objlen(L, loaders));
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(L, loaders, i);
        lua_rawseti(L, loaders, i + 1);
    }
    lua_pushlightuserdata(L, &core);
    lua_pushcclosure(L, HostSearcher, 1);
    lua_rawseti(L, loaders, 2);
    lua_pop(L, 2);

    lua_pushlightuserdata(L, &core);
    lua_getglobal(L, "dofile");
    lua_pushcclosure(L, HostDoFile, 2);
    lua_setglobal(L, "dofile");
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

} // namespace

LuaState::LuaState() : mCore(std::make_shared<StateCore>()) {
    lua_State* L = luaL_newstate();
    if (L == nullptr) throw std::runtime_error("cannot create a Lua state");
    mCore->L = L;
    mCore->open = true;
    mCore->stackBudget = StackBudget();
    mCore->stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    luaL_openlibs(L);

    lua_pushboolean(L, 0);
    mCore->tracebackSlotRef = NewRef(L);
    lua_pushinteger(L, mCore->tracebackSlotRef);
    lua_pushcclosure(L, MessageHandler, 1);
    mCore->tracebackRef = NewRef(L);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    mCore->cacheRef = NewRef(L);

    InstallHostLoader(L, *mCore);
    InstallGuards(L, *mCore);
}

LuaState::~LuaState() { Dispose(); }

void LuaState::Dispose() {
    if (!mCore) return;
    mCore->open = false;
    if (mCore->callDepth == 0)
        mCore->Close();
    else
        mCore->keepAlive = mCore; // the outermost call in progress closes and releases it
    mCore.reset();
}

void LuaState::SetFileLoader(FileLoader loader) {
    if (IsOpen()) mCore->loader = std::move(loader);
}

Result<void> LuaState::RunChunk(std::string_view bytes, std::string_view chunkName) {
    if (!IsOpen()) return MakeError("the Lua state is closed");
    CallScope scope(*mCore);
    StateCore& core = scope.Core();
    if (!detail::CanEnter(core, 4)) return MakeError("stack overflow");
    detail::StackTop top(core.L);
    int handler = detail::PushMessageHandler(core, top.Saved());
    std::string name = NormalizedChunkName(chunkName);
    if (luaL_loadbuffer(core.L, bytes.data(), bytes.size(), name.c_str()) != 0)
        return MakeError(detail::ErrorValueText(core.L, -1));
    CallStatus status = detail::RunProtected(core, handler, 0, 0);
    if (status.Failed()) return MakeError(status.ErrorText());
    return {};
}

Result<void> LuaState::DoFile(std::string_view fileName) {
    if (!IsOpen()) return MakeError("the Lua state is closed");
    if (!mCore->loader) return MakeError("no host file loader to read '" + std::string(fileName) + "'");
    std::optional<LoadedChunk> chunk;
    try {
        chunk = mCore->loader(fileName);
    } catch (const std::exception& error) {
        return MakeError("cannot read " + std::string(fileName) + ": " + error.what());
    }
    if (!chunk) return MakeError("cannot open " + std::string(fileName));
    return RunChunk(chunk->bytes, chunk->chunkName.empty() ? std::string(fileName) : chunk->chunkName);
}

namespace {

// Pushes the value at a dotted global path (raw reads, every step but the last reaching a table) and
// returns true; false when a step does not reach a table. The tables passed through stay below the value.
bool PushPathValue(lua_State* L, std::string_view path) {
    size_t dot = path.find('.');
    lua_pushlstring(L, path.data(), dot == std::string_view::npos ? path.size() : dot);
    lua_rawget(L, LUA_GLOBALSINDEX);
    while (dot != std::string_view::npos) {
        if (!lua_istable(L, -1)) return false;
        size_t start = dot + 1;
        dot = path.find('.', start);
        lua_pushlstring(L, path.data() + start, (dot == std::string_view::npos ? path.size() : dot) - start);
        lua_rawget(L, -2);
    }
    return true;
}

} // namespace

bool LuaState::PushFunctionAtPath(StateCore& core, std::string_view path) {
    return CheckFunction(path, PushPathValue(core.L, path), core);
}

bool LuaState::CheckFunction(std::string_view path, bool pushed, StateCore& core) {
    if (pushed) {
        if (lua_isfunction(core.L, -1)) return true;
        SKIFF_LOG_RETURN_IF(!lua_isnil(core.L, -1), Log::Warning,
                            "Lua value '" + std::string(path) + "' is not a function (it is a " +
                                luaL_typename(core.L, -1) + ")",
                            false);
    }
    Log::Warning("Lua function '" + std::string(path) + "' not found");
    return false;
}

ScriptFunction LuaState::GetFunction(std::string_view path) const {
    if (!IsOpen()) return {};
    detail::StackTop top(mCore->L);
    if (!PushFunctionAtPath(*mCore, path)) return {};
    return ScriptFunction(*mCore, mCore->L, -1);
}

void LuaState::CollectGarbage() {
    if (IsOpen()) lua_gc(mCore->L, LUA_GCCOLLECT, 0);
}

} // namespace skiff::engine::lua
