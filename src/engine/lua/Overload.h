#pragma once
// Bound members: each script-visible name of a class is a Member with one or more overloads (C++
// callables) tried in registration order. An overload checks the Lua arguments against its parameter
// types and, when they fit, converts them, calls, and pushes the results.

#include "engine/lua/Convert.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace skiff::engine::lua {

inline constexpr int NO_MATCH = -1;

class Overload {
public:
    virtual ~Overload() = default;
    // The number of results pushed, or NO_MATCH when the arguments do not fit. May throw a host exception.
    virtual int TryCall(const StackView& stack) const = 0;
};

class Member {
public:
    Member(StateCore& core, std::string noMatchText) : mCore(core), mNoMatchText(std::move(noMatchText)) {}

    StateCore& Core() const { return mCore; }
    const std::string& NoMatchText() const { return mNoMatchText; }
    const std::vector<std::unique_ptr<Overload>>& Overloads() const { return mOverloads; }
    void Add(std::unique_ptr<Overload> overload) { mOverloads.push_back(std::move(overload)); }

private:
    StateCore& mCore;
    std::string mNoMatchText; // "invalid arguments to method: Class.Member"
    std::vector<std::unique_ptr<Overload>> mOverloads;
};

// ---- Callable signatures ----

template <typename... T>
struct TypeList {};

// The result and parameter types a callable is invoked with (a member function's object comes first).
template <typename F>
struct Signature : Signature<decltype(&F::operator())>::Functor {};

template <typename R, typename... A>
struct Signature<R (*)(A...)> {
    using Result = R;
    using Params = TypeList<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <typename R, typename... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};

template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...)> {
    using Result = R;
    using Params = TypeList<C&, A...>;
    struct Functor {
        using Result = R;
        using Params = TypeList<A...>;
    };
};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const> {
    using Result = R;
    using Params = TypeList<const C&, A...>;
    struct Functor {
        using Result = R;
        using Params = TypeList<A...>;
    };
};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...) const> {};

template <typename... P>
constexpr int TrailingOptionalCount() {
    constexpr bool optional[] = {false, Param<P>::IS_OPTIONAL...};
    int count = 0;
    for (int i = static_cast<int>(sizeof...(P)); i >= 1 && optional[i]; --i) ++count;
    return count;
}

// ---- The overload of one callable ----

template <typename F, typename R, typename Params>
class BoundOverload;

template <typename F, typename R, typename... P>
class BoundOverload<F, R, TypeList<P...>> final : public Overload {
public:
    explicit BoundOverload(F function) : mFunction(std::move(function)) {}

    int TryCall(const StackView& stack) const override {
        constexpr int most = static_cast<int>(sizeof...(P));
        constexpr int least = most - TrailingOptionalCount<P...>();
        int top = lua_gettop(stack.L);
        if (top < least || top > most) return NO_MATCH;
        return Run(stack, std::index_sequence_for<P...>{});
    }

private:
    template <size_t... I>
    int Run(const StackView& stack, std::index_sequence<I...>) const {
        if (!(Param<P>::Is(stack, static_cast<int>(I) + 1) && ...)) return NO_MATCH;
        if constexpr (std::is_void_v<R>) {
            std::invoke(mFunction, Param<P>::Get(stack, static_cast<int>(I) + 1)...);
            return 0;
        } else {
            return PushValue(stack, std::invoke(mFunction, Param<P>::Get(stack, static_cast<int>(I) + 1)...));
        }
    }

    mutable F mFunction; // mutable: a lambda with state may change it
};

template <typename F>
std::unique_ptr<Overload> MakeOverload(F function) {
    using S = Signature<std::decay_t<F>>;
    return std::make_unique<BoundOverload<std::decay_t<F>, typename S::Result, typename S::Params>>(
        std::move(function));
}

// ---- The C side (Dispatch.cpp) ----

// Pushes the C closure that dispatches `member` (its upvalue).
void PushDispatcher(StateCore& core, Member& member);

// The position prefix ("main.lua:12: ") of the script line that called into the host, skipping the
// binder's own property closures; empty when there is none.
std::string ScriptPosition(lua_State* L);
// The chunk name of the binder's own Lua closures.
const char* BinderChunkName();

} // namespace skiff::engine::lua
