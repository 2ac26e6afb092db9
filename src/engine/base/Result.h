#pragma once
// Result<T>: the value of a parse of outside bytes, or the text of what was wrong with them.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace skiff::engine {

struct Error {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : mState(std::move(value)) {}
    Result(Error error) : mState(std::move(error)) {}

    bool Ok() const { return std::holds_alternative<T>(mState); }
    explicit operator bool() const { return Ok(); }

    T& Value() & { return std::get<T>(mState); }
    const T& Value() const& { return std::get<T>(mState); }
    T&& Value() && { return std::get<T>(std::move(mState)); }
    const std::string& ErrorText() const { return std::get<Error>(mState).message; }

    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }

private:
    std::variant<T, Error> mState;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : mError(std::move(error.message)) {}

    bool Ok() const { return !mError.has_value(); }
    explicit operator bool() const { return Ok(); }
    const std::string& ErrorText() const { return *mError; }

private:
    std::optional<std::string> mError;
};

inline Error MakeError(std::string message) { return Error{std::move(message)}; }

} // namespace skiff::engine

namespace skiff::engine::detail {

// What SKIFF_TRY yields: the value of a Result<T>, nothing for a Result<void>.
template <typename R>
auto TryValue(R&& result) {
    if constexpr (requires { std::move(result).Value(); }) return std::move(result).Value();
}

// The error text of SKIFF_TRY_PREFIXED: the caller's context, then the callee's text.
inline std::string Prefixed(std::string prefix, const std::string& text) {
    prefix += text;
    return prefix;
}

} // namespace skiff::engine::detail

// Evaluates a Result-returning expression: an error returns from the enclosing function (which returns a
// Result of any type), a value is what the macro yields, so `auto tree = SKIFF_TRY(ParseTree(text));`
// reads as the happy path. A GNU statement expression, as SerenityOS's TRY is (GCC and Clang both take it);
// not for coroutines, whose return is co_return.
#define SKIFF_TRY(expression)                                                                                          \
    ({                                                                                                                 \
        auto skiffTryResult = (expression);                                                                            \
        if (!skiffTryResult.Ok()) return ::skiff::engine::Error{skiffTryResult.ErrorText()};                           \
        ::skiff::engine::detail::TryValue(std::move(skiffTryResult));                                                  \
    })

// SKIFF_TRY that says where the error happened: the returned error's text is `prefix` followed by the
// callee's text ("MP4/MOV: " + "box 'moov' runs past the end"). `prefix` is evaluated only on the error path,
// so building it costs the happy path nothing.
#define SKIFF_TRY_PREFIXED(expression, prefix)                                                                         \
    ({                                                                                                                 \
        auto skiffTryResult = (expression);                                                                            \
        if (!skiffTryResult.Ok())                                                                                      \
            return ::skiff::engine::Error{::skiff::engine::detail::Prefixed((prefix), skiffTryResult.ErrorText())};    \
        ::skiff::engine::detail::TryValue(std::move(skiffTryResult));                                                  \
    })
