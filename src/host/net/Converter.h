/*
 * Reverses a number's bytes when the host's order differs from the wanted one, and otherwise
 * returns it unchanged. The public overloads fix the accepted types and pass to two private
 * templates, which choose at compile time and share one swap. No state is kept.
 */
#pragma once
// Byte-order helpers. GetBigEndian turns a host-order value into one whose host-order bytes are
// big-endian (and back); GetLittleEndian does the same for little-endian; swapByteOrder always reverses.

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace skiff::host {

class Converter {
public:
    template <typename T>
    static T swapByteOrder(T value) {
        // The memcpy round trip below is defined only for such types; it lets floating-point
        // values be swapped like integers.
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        // Swaps mirrored pairs up to the middle: 0x01020304 becomes 0x04030201, and a one-byte
        // value stays as it is.
        for (size_t i = 0; i < sizeof(T) / 2; ++i) {
            unsigned char held = bytes[i];
            bytes[i] = bytes[sizeof(T) - 1 - i];
            bytes[sizeof(T) - 1 - i] = held;
        }
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    static int32_t GetBigEndian(int32_t value) { return ToBig(value); }
    static uint16_t GetBigEndian(uint16_t value) { return ToBig(value); }
    static uint32_t GetBigEndian(uint32_t value) { return ToBig(value); }
    static int64_t GetBigEndian(int64_t value) { return ToBig(value); }
    static double GetBigEndian(double value) { return ToBig(value); }
    static float GetBigEndian(float value) { return ToBig(value); }

    static int32_t GetLittleEndian(int32_t value) { return ToLittle(value); }
    static uint32_t GetLittleEndian(uint32_t value) { return ToLittle(value); }
    static uint16_t GetLittleEndian(uint16_t value) { return ToLittle(value); }
    // A float argument is promoted to this overload and comes back eight bytes wide.
    static double GetLittleEndian(double value) { return ToLittle(value); }

private:
    template <typename T>
    static T ToBig(T value) {
        if constexpr (std::endian::native == std::endian::little) return swapByteOrder(value);
        return value;
    }
    template <typename T>
    static T ToLittle(T value) {
        if constexpr (std::endian::native == std::endian::big) return swapByteOrder(value);
        return value;
    }
};

} // namespace skiff::host
