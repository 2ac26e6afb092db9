#pragma once
// The shared steps of every host-to-script call: enter the state (nesting count, stack guard), push the
// message handler and the function, push the converted arguments, run protected, read a result back.

#include "engine/base/Result.h"
#include "engine/lua/CallStatus.h"
#include "engine/lua/Convert.h"

#include <memory>
#include <optional>
#include <string_view>

namespace skiff::engine::lua::detail {

// Restores the stack top on scope exit, whatever the call pushed or left behind.
class StackTop {
public:
    explicit StackTop(lua_State* L) : mL(L), mTop(lua_gettop(L)) {}
    ~StackTop() { lua_settop(mL, mTop); }
    StackTop(const StackTop&) = delete;
    StackTop& operator=(const StackTop&) = delete;

    int Saved() const { return mTop; }

private:
    lua_State* mL;
    int mTop;
};

// False when the C stack budget is spent or Lua cannot grow its stack by `slots`.
inline bool CanEnter(StateCore& core, int slots) {
    return !core.StackExhausted() && lua_checkstack(core.L, slots) != 0;
}
// Pushes the traceback message handler onto a stack whose top is `top`; returns its index.
inline int PushMessageHandler(StateCore& core, int top) {
    lua_rawgeti(core.L, LUA_REGISTRYINDEX, core.tracebackRef);
    return top + 1;
}
// Runs the function below `argumentCount` arguments, protected, with the handler at `handlerIndex`;
// `resultCount` results are left on the stack when it succeeds.
CallStatus RunProtected(StateCore& core, int handlerIndex, int argumentCount, int resultCount);
// The text of an error value (the handler has already made it a string with a traceback).
std::string ErrorValueText(lua_State* L, int index);
// Text naming the Lua type at `index`, for conversion failures.
std::string TypeNameAt(lua_State* L, int index);

inline CallStatus StackOverflow() { return CallStatus(CallStatus::Outcome::Failed, "stack overflow"); }

template <typename Args>
int PushArguments(const StackView& stack, Args&& args) {
    int count = 0;
    std::apply([&](auto&&... items) { ((count += PushValue(stack, std::forward<decltype(items)>(items))), ...); },
               std::forward<Args>(args));
    return count;
}

// `pushTarget(core)` pushes the function to call and returns true, or pushes nothing and returns false.
// `core` is null or points to a live core (checked by the caller).
template <typename Target, typename... Args>
CallStatus CallScript(StateCore* core, const Target& pushTarget, Args&&... args) {
    if (core == nullptr || !core->open) return CallStatus(CallStatus::Outcome::Missing);
    CallScope scope(*core);
    StateCore& state = scope.Core();
    if (!CanEnter(state, static_cast<int>(sizeof...(Args)) * 2 + 4)) return StackOverflow();
    StackTop top(state.L);
    int handler = PushMessageHandler(state, top.Saved());
    if (!pushTarget(state)) return CallStatus(CallStatus::Outcome::Missing);
    StackView stack{state.L, state};
    int count = PushArguments(stack, std::forward_as_tuple(std::forward<Args>(args)...));
    return RunProtected(state, handler, count, 0);
}

template <typename R, typename Target, typename... Args>
Result<std::optional<R>> InvokeScript(StateCore* core, std::string_view what, const Target& pushTarget,
                                      Args&&... args) {
    if (core == nullptr || !core->open) return std::optional<R>{};
    CallScope scope(*core);
    StateCore& state = scope.Core();
    if (!CanEnter(state, static_cast<int>(sizeof...(Args)) * 2 + 4)) return MakeError("stack overflow");
    StackTop top(state.L);
    int handler = PushMessageHandler(state, top.Saved());
    if (!pushTarget(state)) return std::optional<R>{};
    StackView stack{state.L, state};
    int count = PushArguments(stack, std::forward_as_tuple(std::forward<Args>(args)...));
    CallStatus status = RunProtected(state, handler, count, 1);
    if (status.Failed()) return MakeError(status.ErrorText());
    if (lua_isnil(state.L, -1)) return std::optional<R>{};
    if (!Param<R>::Is(stack, -1))
        return MakeError("the result of '" + std::string(what) + "' cannot be converted (got " +
                         TypeNameAt(state.L, -1) + ")");
    try {
        return std::optional<R>{Param<R>::Get(stack, -1)};
    } catch (const std::exception& error) {
        return MakeError(error.what());
    }
}

} // namespace skiff::engine::lua::detail
