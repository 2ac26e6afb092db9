#pragma once
// LuaState: owns one Lua state (LuaJIT, standard libraries open). It runs chunks with tracebacks on
// errors, asks a host file loader for the bytes of `require`d modules and of files run directly, guards
// the C stack against endless recursion, looks functions up by dotted global path and calls them with
// converted arguments. Disposing it (or destroying it) makes every ScriptFunction and ScriptValue of the
// state read as unset; a state disposed from inside one of its own calls closes when that call returns.

#include "engine/base/Result.h"
#include "engine/lua/CallStatus.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptPath.h"
#include "engine/lua/ScriptValue.h"
#include "engine/lua/StateCore.h"

#include <memory>
#include <optional>
#include <string_view>

namespace skiff::engine::lua {

class LuaState {
public:
    // Throws std::runtime_error when no state can be created.
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Closes the state; idempotent. Every reference made from it reads as unset from now on.
    void Dispose();
    bool IsOpen() const { return mCore != nullptr && mCore->open; }
    // The raw state for library registration; nullptr once disposed.
    lua_State* Raw() const { return IsOpen() ? mCore->L : nullptr; }
    StateCore& Core() const { return *mCore; }
    const std::shared_ptr<StateCore>& SharedCore() const { return mCore; }

    // The loader `require` (after package.preload) and dofile ask for script bytes.
    void SetFileLoader(FileLoader loader);

    // Compiles and runs a chunk. The chunk name shows in messages; a name not starting with "@" or "="
    // gets "@" put in front ("main.lua" shows as main.lua:3:). The error text carries a traceback.
    Result<void> RunChunk(std::string_view bytes, std::string_view chunkName);
    // Runs the file the loader gives for `fileName` (passed unchanged, "main.lua").
    Result<void> DoFile(std::string_view fileName);

    // The function at a dotted global path: "main" is a global; "network.onmessage" is the field
    // onmessage of the global table network; "a.b.c" is the field c of the table a.b. Every step reads
    // raw (no metamethods) and every step but the last must reach a table. A missing path or a value that
    // is not a function logs a warning and gives an unset function.
    ScriptFunction GetFunction(std::string_view path) const;

    // Looks the path up as GetFunction does and calls it with the converted arguments; Missing (after the
    // log line) when there is no such function, Failed with the error text and traceback when it raised.
    template <typename... Args>
    CallStatus CallFunction(std::string_view path, Args&&... args) const {
        return detail::CallScript(mCore.get(), PushPath(path), std::forward<Args>(args)...);
    }

    // As CallFunction, for a path prepared once and called often (a handler called per message).
    template <typename... Args>
    CallStatus CallFunction(const ScriptPath& path, Args&&... args) const {
        return detail::CallScript(mCore.get(), PreparedPathPusher{path}, std::forward<Args>(args)...);
    }

    // As CallFunction, converting the first result: none for a missing function or a nil result.
    template <typename R, typename... Args>
    Result<std::optional<R>> InvokeFunction(std::string_view path, Args&&... args) const {
        return detail::InvokeScript<R>(mCore.get(), path, PushPath(path), std::forward<Args>(args)...);
    }

    // A full garbage-collection cycle (finalizers of unreachable userdata run).
    void CollectGarbage();

private:
    // A named type rather than a lambda behind `auto`, so that the call templates above may use it before
    // this point (clang refuses a deduced return type used before its definition).
    struct PathPusher {
        std::string_view path;
        bool operator()(StateCore& core) const { return PushFunctionAtPath(core, path); }
    };
    PathPusher PushPath(std::string_view path) const { return PathPusher{path}; }
    struct PreparedPathPusher {
        const ScriptPath& path;
        bool operator()(StateCore& core) const { return CheckFunction(path.Text(), path.PushValue(core), core); }
    };
    // Pushes the function at `path` and returns true, or logs and returns false. May leave the tables it
    // passed through below the function; callers restore the stack top.
    static bool PushFunctionAtPath(StateCore& core, std::string_view path);
    // True when `pushed` and the value on top is a function; otherwise logs why there is none.
    static bool CheckFunction(std::string_view path, bool pushed, StateCore& core);

    std::shared_ptr<StateCore> mCore;
};

} // namespace skiff::engine::lua
