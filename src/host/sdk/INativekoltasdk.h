#pragma once
// INativekoltasdk: a native implementation behind the SDK bridge: methods run by name with a list of
// text and integer arguments, with no result or a result of a given type (text or bytes).

#include "engine/crypto/Bytes.h"
#include "engine/device/NativeActivity.h"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace skiff::host {

using engine::NativeArgument;
using engine::NativeArguments;

// What a native method gave back: nothing, a text or bytes.
using NativeValue = std::variant<std::monostate, std::string, engine::Bytes>;

class INativekoltasdk {
public:
    virtual ~INativekoltasdk() = default;

    virtual void Initialize() = 0;
    // Runs the method; no result.
    virtual void Call(std::string_view method, const NativeArguments& args) = 0;

    // Runs the method for a result of type T (std::string or engine::Bytes); none when there is none.
    template <typename T>
    std::optional<T> Call(std::string_view method, const NativeArguments& args) {
        static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, engine::Bytes>);
        NativeValue value = CallForValue(method, args, std::is_same_v<T, std::string> ? TEXT : BYTES);
        if (auto* typed = std::get_if<T>(&value)) return std::move(*typed);
        return std::nullopt;
    }

protected:
    static constexpr size_t TEXT = 1;
    static constexpr size_t BYTES = 2;
    // The method's result as the variant alternative `wanted` (TEXT or BYTES), or none.
    virtual NativeValue CallForValue(std::string_view method, const NativeArguments& args, size_t wanted) = 0;
};

} // namespace skiff::host
