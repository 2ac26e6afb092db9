#pragma once
// Bound members: each script-visible name of a class is a Member with one or more overloads (C++
// callables) tried in registration order. An overload checks the Lua arguments against its parameter
// types and, when they fit, converts them, calls, and pushes the results. A member with a single form,
// the common case, is entered through a C function made for that form's type, which calls it directly
// (no overload loop, no virtual call) and reads its number arguments in one step each.

#include "engine/lua/Convert.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace skiff::engine::lua {

inline constexpr int NO_MATCH = -1;
inline constexpr int RAISE = -2; // the error message is on top of the stack, to be raised by the caller

class Overload {
public:
    virtual ~Overload() = default;
    // The number of results pushed, or NO_MATCH when the arguments do not fit. May throw a host exception.
    virtual int TryCall(const StackView& stack) const = 0;
    // The C function entering a member whose only form is this one (its upvalue: the Member).
    virtual lua_CFunction SingleFormEntry() const = 0;
};

class Member {
public:
    Member(StateCore& core, std::string noMatchText) : mCore(core), mNoMatchText(std::move(noMatchText)) {}

    StateCore& Core() const { return mCore; }
    const std::string& NoMatchText() const { return mNoMatchText; }
    const std::vector<std::unique_ptr<Overload>>& Overloads() const { return mOverloads; }
    // The only form, or nullptr once there are several.
    const Overload* SingleForm() const { return mSingleForm; }
    void Add(std::unique_ptr<Overload> overload) {
        mOverloads.push_back(std::move(overload));
        mSingleForm = mOverloads.size() == 1 ? mOverloads.front().get() : nullptr;
    }

private:
    StateCore& mCore;
    std::string mNoMatchText; // "invalid arguments to method: Class.Member"
    std::vector<std::unique_ptr<Overload>> mOverloads;
    const Overload* mSingleForm = nullptr;
};

// ---- The C side (Dispatch.cpp) ----

// The entry of a member with several forms: tries them in order.
int DispatchMember(lua_State* L);
// Leaves "position: message" on the stack and returns RAISE.
[[gnu::cold, gnu::noinline]] int PushCallError(lua_State* L, const char* message);

// Everything C++ of a single-form call happens here: the results count, or RAISE with the message on
// the stack. By the time the caller raises it, every object of the call (arguments, the exception) is gone.
template <typename Form>
int RunSingleForm(lua_State* L, const Member& member, const Form& form) {
    StateCore& core = member.Core();
    StackView stack{L, core};
    try {
        if (core.StackExhausted()) [[unlikely]]
            return PushCallError(L, "stack overflow");
        int count = form.CallAsSingleForm(stack);
        if (count != NO_MATCH) [[likely]]
            return count;
        return PushCallError(L, member.NoMatchText().c_str());
    } catch (const std::exception& error) {
        return PushCallError(L, error.what());
    }
}

template <typename Form>
int EnterSingleForm(lua_State* L) {
    const auto& member = *static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    const Overload* form = member.SingleForm();
    // A form added after this entry was handed out: the member now chooses between its forms.
    if (form == nullptr) [[unlikely]]
        return DispatchMember(L);
    int results = RunSingleForm(L, member, static_cast<const Form&>(*form));
    if (results == RAISE) [[unlikely]]
        return lua_error(L);
    return results;
}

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
        if (!ArgumentCountFits(stack)) return NO_MATCH;
        return Run(stack, std::index_sequence_for<P...>{});
    }

    // The call when this is its member's only form (see SingleFormParam).
    int CallAsSingleForm(const StackView& stack) const {
        if (!ArgumentCountFits(stack)) return NO_MATCH;
        return RunSingle(stack, std::index_sequence_for<P...>{});
    }

    lua_CFunction SingleFormEntry() const override { return &EnterSingleForm<BoundOverload>; }

private:
    static bool ArgumentCountFits(const StackView& stack) {
        constexpr int most = static_cast<int>(sizeof...(P));
        constexpr int least = most - TrailingOptionalCount<P...>();
        int top = lua_gettop(stack.L);
        return top >= least && top <= most;
    }

    template <size_t... I>
    int RunSingle(const StackView& stack, std::index_sequence<I...>) const {
        // Every argument is checked before any is converted, as in Run: a conversion may throw.
        [[maybe_unused]] SingleFormSlot slots[sizeof...(P) + 1];
        if (!(SingleFormParam<P>::Check(stack, static_cast<int>(I) + 1, slots[I]) && ...)) return NO_MATCH;
        if constexpr (std::is_void_v<R>) {
            std::invoke(mFunction, SingleFormParam<P>::Take(stack, static_cast<int>(I) + 1, slots[I])...);
            return 0;
        } else {
            return PushValue(
                stack, std::invoke(mFunction, SingleFormParam<P>::Take(stack, static_cast<int>(I) + 1, slots[I])...));
        }
    }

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

// Pushes the C closure that enters `member` (its upvalue).
void PushDispatcher(StateCore& core, Member& member);

// The position prefix ("main.lua:12: ") of the script line that called into the host, skipping the
// binder's own property closures; empty when there is none.
std::string ScriptPosition(lua_State* L);
// The chunk name of the binder's own Lua closures.
const char* BinderChunkName();

} // namespace skiff::engine::lua
