#pragma once
// The shared heart of one Lua state: the raw state, whether it is still open, the binder's classes and
// bound members, the host file loader and the C-stack guard. LuaState owns it; references, bound
// functions and calls in progress reach it.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace skiff::engine::lua {

struct ClassInfo;
class Member;

// A script file handed over by the host loader: its bytes (source or bytecode) and the name Lua shows in
// messages ("@main.lua" shows as "main.lua"; an empty name becomes "@" + the requested name).
struct LoadedChunk {
    std::string bytes;
    std::string chunkName;
};

// Returns the chunk for a file name, or none when the host has no such file. For `require` the name is
// the module name with every "." replaced by "/" ("network/socket"); for a file run directly it is the
// name unchanged ("main.lua"). May throw; the exception text becomes the Lua error of the load.
using FileLoader = std::function<std::optional<LoadedChunk>(std::string_view fileName)>;

// Per-type numbers for the class table of a state; the same for a type in every state.
int NextTypeId();
template <typename T>
int TypeIdOf() {
    static const int id = NextTypeId();
    return id;
}

struct StateCore : std::enable_shared_from_this<StateCore> {
    StateCore();
    ~StateCore();
    StateCore(const StateCore&) = delete;
    StateCore& operator=(const StateCore&) = delete;

    lua_State* L = nullptr;
    // False from the moment the state is disposed: references read unset and calls do nothing, even
    // while the close itself waits for the calls in progress to return.
    bool open = false;
    // Host-to-script calls in progress; the state is closed only when this is back to zero.
    int callDepth = 0;
    // Set when the owner disposes the state during a call: the core then lives until that call returns.
    std::shared_ptr<StateCore> keepAlive;

    // ---- Registry references of shared pieces ----
    int tracebackRef = LUA_NOREF;     // the message handler, which records a traceback beside the message
    int tracebackSlotRef = LUA_NOREF; // registry slot where the handler leaves that traceback
    int cacheRef = LUA_NOREF;         // weak table: object identity -> its userdata
    int vector2Ref = LUA_NOREF;       // metatables of the value types
    int vector3Ref = LUA_NOREF;
    int colorRef = LUA_NOREF;
    int instanceEqRef = LUA_NOREF; // one __eq for every class, so mixed classes compare
    int instanceGcRef = LUA_NOREF;
    int instanceToStringRef = LUA_NOREF;
    int metaFactoryRef = LUA_NOREF; // Lua function building a class's __index/__newindex closures

    // ---- Binder ----
    // The last userdata recognised as a box, so that calls on the same object skip the check; cleared by
    // that box's finalizer, so it always names a live box.
    const void* lastBox = nullptr;
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::vector<ClassInfo*> classesByTypeId;
    // By type information; also remembers types found unbound (nullptr), so pushing an object of an
    // unbound subclass costs one look-up. Registration forgets those.
    mutable std::unordered_map<const std::type_info*, const ClassInfo*> classesByType;
    std::vector<std::unique_ptr<Member>> members;

    const ClassInfo* FindClass(int typeId) const {
        return typeId < static_cast<int>(classesByTypeId.size()) ? classesByTypeId[typeId] : nullptr;
    }
    const ClassInfo* FindClass(const std::type_info& type) const;

    FileLoader loader;

    // ---- C-stack guard ----
    // Recursion that crosses C (a bound function calling back into scripts, string.gsub or coroutine
    // callbacks) grows the C stack, which Lua's own limit does not see. Each such crossing compares the
    // current frame with the frame of the outermost host call and refuses to go deeper than the budget.
    uintptr_t stackBase = 0;
    size_t stackBudget = 0;
    bool StackExhausted() const {
        auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        return stackBase != 0 && here < stackBase && stackBase - here > stackBudget;
    }

    // Closes the raw state (when no call is in progress) and releases the binder's tables.
    void Close();
};

// Counts the nesting of a host-to-script call, remembers the outermost frame for the stack guard, and
// closes the state on the way out when it was disposed meanwhile (then releasing the kept-alive core).
class CallScope {
public:
    explicit CallScope(StateCore& core) : mCore(core) {
        if (mCore.callDepth++ == 0) mCore.stackBase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    }
    ~CallScope() {
        if (--mCore.callDepth == 0 && !mCore.open) CloseDisposed(mCore);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    StateCore& Core() const { return mCore; }

private:
    // Closes a state disposed during the call and releases the core kept alive for it.
    static void CloseDisposed(StateCore& core);

    StateCore& mCore;
};

} // namespace skiff::engine::lua
