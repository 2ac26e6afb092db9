#pragma once
// The sproto message layout shared by the schema reader and the decoder: a u16 slot count, u16 slots,
// then one length-prefixed data item per zero slot.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace skiff::luamods::sproto {

constexpr int MAX_DEPTH = 64;
constexpr size_t MAX_ENCODED_SIZE = 0x1000000;

inline uint16_t ReadU16(const char* bytes) {
    auto b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t ReadU32(const char* bytes) {
    auto b = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

inline uint64_t ReadU64(const char* bytes) {
    return static_cast<uint64_t>(ReadU32(bytes)) | (static_cast<uint64_t>(ReadU32(bytes + 4)) << 32);
}

inline void PutU16(std::string& out, size_t at, uint16_t value) {
    out[at] = static_cast<char>(value & 0xff);
    out[at + 1] = static_cast<char>(value >> 8);
}

inline void PutU32(std::string& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

inline void AppendU32(std::string& out, uint32_t value) {
    out.append(4, '\0');
    PutU32(out, out.size() - 4, value);
}

inline void AppendU64(std::string& out, uint64_t value) {
    AppendU32(out, static_cast<uint32_t>(value));
    AppendU32(out, static_cast<uint32_t>(value >> 32));
}

// One slot of a message as the reader hands it out: the field's tag and either an inline value or the
// bytes of its data item.
struct Slot {
    int tag;
    bool isInline;
    uint32_t value;
    std::string_view data;
};

// Walks the slots of the message at the start of `bytes`, calling `visit(const Slot&)` for every slot
// that carries a value (skip slots only move the tag on). `visit` returns false to stop with a failure.
// Returns the bytes consumed by the message, or 0 when it is malformed (too short for its header, its
// slots or a data item). Bytes after the message are left alone.
template <typename Visit>
size_t ReadMessage(std::string_view bytes, Visit&& visit) {
    if (bytes.size() < 2) return 0;
    size_t count = ReadU16(bytes.data());
    size_t dataAt = 2 + count * 2;
    if (bytes.size() < dataAt) return 0;
    int tag = -1;
    for (size_t i = 0; i < count; ++i) {
        uint32_t slot = ReadU16(bytes.data() + 2 + i * 2);
        ++tag;
        if (slot & 1) {
            tag += static_cast<int>((slot - 1) / 2);
            continue;
        }
        Slot current{tag, slot != 0, slot / 2 - 1, {}};
        if (slot == 0) {
            if (bytes.size() - dataAt < 4) return 0;
            uint32_t length = ReadU32(bytes.data() + dataAt);
            dataAt += 4;
            if (bytes.size() - dataAt < length) return 0;
            current.value = 0;
            current.data = bytes.substr(dataAt, length);
            dataAt += length;
        }
        if (!visit(static_cast<const Slot&>(current))) return 0;
    }
    return dataAt;
}

} // namespace skiff::luamods::sproto
