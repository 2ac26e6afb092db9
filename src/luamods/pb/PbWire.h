#pragma once
// The protobuf wire format: varints, fixed-width little-endian values, length-delimited bytes, zigzag
// integers, and a bounds-checked reader that reports 1-based offsets for error messages.

#include <cstdint>
#include <string>
#include <string_view>

namespace skiff::luamods::pb {

enum WireType : int { WIRE_VARINT = 0, WIRE_64BIT = 1, WIRE_BYTES = 2, WIRE_GSTART = 3, WIRE_GEND = 4, WIRE_32BIT = 5 };

inline const char* WireTypeName(int wireType) {
    switch (wireType) {
    case WIRE_VARINT: return "varint";
    case WIRE_64BIT: return "64bit";
    case WIRE_BYTES: return "bytes";
    case WIRE_GSTART: return "gstart";
    case WIRE_GEND: return "gend";
    case WIRE_32BIT: return "32bit";
    default: return "unknown";
    }
}

inline uint32_t EncodeZigzag32(int32_t value) {
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
inline int32_t DecodeZigzag32(uint32_t value) { return static_cast<int32_t>((value >> 1) ^ (~(value & 1) + 1)); }
inline uint64_t EncodeZigzag64(int64_t value) {
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}
inline int64_t DecodeZigzag64(uint64_t value) { return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1)); }

inline void AppendVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

inline void AppendFixed32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void AppendFixed64(std::string& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

inline void AppendKey(std::string& out, uint32_t number, int wireType) {
    AppendVarint(out, (static_cast<uint64_t>(number) << 3) | static_cast<uint64_t>(wireType));
}

inline void AppendBytes(std::string& out, std::string_view bytes) {
    AppendVarint(out, bytes.size());
    out.append(bytes);
}

// Reads within [position, end) of a buffer that starts at `base`; offsets count from `base`, so nested
// readers report positions in the whole input. Every read fails (returns false) rather than overrun.
class WireReader {
public:
    WireReader() = default;
    WireReader(const char* base, const char* begin, const char* end) : mBase(base), mAt(begin), mEnd(end) {}
    explicit WireReader(std::string_view bytes) : WireReader(bytes.data(), bytes.data(), bytes.data() + bytes.size()) {}

    bool AtEnd() const { return mAt >= mEnd; }
    // The 1-based offset of the next byte.
    size_t Offset() const { return static_cast<size_t>(mAt - mBase) + 1; }
    size_t Remaining() const { return static_cast<size_t>(mEnd - mAt); }
    const char* Position() const { return mAt; }
    const char* Base() const { return mBase; }

    bool ReadVarint(uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 70 && mAt < mEnd; shift += 7) {
            auto byte = static_cast<unsigned char>(*mAt++);
            if (shift < 64) value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return true;
        }
        return false;
    }

    bool ReadFixed32(uint32_t& value) {
        if (Remaining() < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(mAt[i])) << (8 * i);
        mAt += 4;
        return true;
    }

    bool ReadFixed64(uint64_t& value) {
        if (Remaining() < 8) return false;
        value = 0;
        for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(static_cast<unsigned char>(mAt[i])) << (8 * i);
        mAt += 8;
        return true;
    }

    // Reads `length` raw bytes.
    bool ReadRaw(size_t length, std::string_view& bytes) {
        if (Remaining() < length) return false;
        bytes = std::string_view(mAt, length);
        mAt += length;
        return true;
    }

    // A nested reader over the next `length` bytes, which it skips in this reader.
    bool Enter(size_t length, WireReader& nested) {
        if (Remaining() < length) return false;
        nested = WireReader(mBase, mAt, mAt + length);
        mAt += length;
        return true;
    }

    // Skips one value of the given wire type (for a group: up to its matching end, `depth` levels at most).
    bool Skip(int wireType, uint32_t number, int depth = 0) {
        uint64_t scratch64;
        uint32_t scratch32;
        std::string_view bytes;
        switch (wireType) {
        case WIRE_VARINT: return ReadVarint(scratch64);
        case WIRE_64BIT: return ReadFixed64(scratch64);
        case WIRE_32BIT: return ReadFixed32(scratch32);
        case WIRE_BYTES:
            return ReadVarint(scratch64) && scratch64 <= Remaining() && ReadRaw(static_cast<size_t>(scratch64), bytes);
        case WIRE_GSTART:
            if (depth >= 100) return false;
            for (;;) {
                uint64_t key;
                if (!ReadVarint(key)) return false;
                int innerType = static_cast<int>(key & 7);
                auto innerNumber = static_cast<uint32_t>(key >> 3);
                if (innerType == WIRE_GEND) return innerNumber == number;
                if (!Skip(innerType, innerNumber, depth + 1)) return false;
            }
        default: return false;
        }
    }

private:
    const char* mBase = nullptr;
    const char* mAt = nullptr;
    const char* mEnd = nullptr;
};

} // namespace skiff::luamods::pb
