#pragma once
// The byte-buffer argument of calls into scripts: a byte array with a 32-bit length, handed to a script as
// one Lua string of exactly the first `length` bytes (zero bytes included), without any text encoding.

#include "engine/lua/Convert.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace skiff::host {

struct LuaByteBuffer {
    std::span<const uint8_t> buffer; // not owned: the call that passes it is synchronous
    int32_t length = 0;

    LuaByteBuffer() = default;
    LuaByteBuffer(std::span<const uint8_t> bytes, int32_t count) : buffer(bytes), length(count) {}
    explicit LuaByteBuffer(const std::vector<uint8_t>& bytes)
        : buffer(bytes), length(static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX))) {}

    // The bytes a script receives. A length beyond the array passes the whole array and a negative one
    // nothing, so a wrong length can never read past the bytes that exist.
    std::span<const uint8_t> Bytes() const {
        size_t count = length <= 0 ? 0 : std::min(buffer.size(), static_cast<size_t>(length));
        return buffer.first(count);
    }
};

} // namespace skiff::host

namespace skiff::engine::lua {

template <>
struct IsValueType<host::LuaByteBuffer> : std::true_type {};

template <>
struct ValueConvert<host::LuaByteBuffer> {
    static void Push(const StackView& f, const host::LuaByteBuffer& value) {
        std::span<const uint8_t> bytes = value.Bytes();
        PushBytes(f, bytes.data(), bytes.size());
    }
};

} // namespace skiff::engine::lua
