// The byte buffer's encodings and its misuse checks.
#include "host/net/ByteBuffer.h"

#include "host/net/Converter.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace skiff::host {

// Packs values into a growing run of bytes, or unpacks them from one, the constructor choosing
// which. Writes append at the end; reads go through Take, which checks the bounds and moves the
// one read position. No type marks are stored, so a reader must ask for the same types in the same
// order as they were written. Misuse, such as reading a write buffer or running past the end,
// throws. Close ends all use until Reuse loads new bytes.
ByteBuffer::ByteBuffer() : mKind(Kind::Write) {}

ByteBuffer::ByteBuffer(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)), mKind(Kind::Read) {}

// Turns a buffer of either kind, closed or not, into a read buffer at position 0. The bytes are
// copied in, and must not be a view of this buffer's own storage, which assign does not allow.
void ByteBuffer::Reuse(std::span<const uint8_t> bytes) {
    mBytes.assign(bytes.begin(), bytes.end());
    mPosition = 0;
    mKind = Kind::Read;
    mClosed = false;
}

void ByteBuffer::Close() {
    mBytes.clear();
    // Clearing alone keeps the capacity; this asks the vector to give the memory back too.
    mBytes.shrink_to_fit();
    mPosition = 0;
    mClosed = true;
}

// ---- Misuse checks ----

void ByteBuffer::Guard(std::string_view operation) const {
    if (mClosed)
        throw std::logic_error("ByteBuffer." + std::string(operation) +
                               ": the buffer is closed (a sent or closed buffer cannot be used again)");
}

void ByteBuffer::Guard(std::string_view operation, Kind needed) const {
    // The closed check comes first, so a closed buffer is reported as closed whatever its kind.
    Guard(operation);
    if (mKind == needed) return;
    if (needed == Kind::Read)
        throw std::logic_error(
            "ByteBuffer." + std::string(operation) +
            ": this is a write buffer; reading needs a buffer made over bytes, ByteBuffer.New(bytes)");
    throw std::logic_error("ByteBuffer." + std::string(operation) +
                           ": this is a read buffer; writing needs an empty buffer, ByteBuffer.New()");
}

// The view points into the buffer's own storage, so callers must copy from it before Reuse or
// Close changes that storage.
std::span<const uint8_t> ByteBuffer::Take(std::string_view operation, size_t count) {
    Guard(operation, Kind::Read);
    size_t left = mBytes.size() - mPosition;
    // Comparing with what is left avoids a sum that could overflow. With 10 bytes and position 7,
    // asking for 4 finds 3 left and throws, and the position stays 7.
    if (count > left)
        throw std::logic_error("ByteBuffer." + std::string(operation) + ": " + std::to_string(count) +
                               " bytes needed at position " + std::to_string(mPosition) + ", " + std::to_string(left) +
                               " left");
    std::span<const uint8_t> taken(mBytes.data() + mPosition, count);
    mPosition += count;
    return taken;
}

// ---- Fixed-size values ----

namespace {
// The value with its bytes in the wanted order when copied out in host order (and back).
template <typename T>
T Ordered(T value, bool bigEndian) {
    // True when the wanted order differs from the host's: on a little-endian host big-endian gives
    // true == true and swaps, while little-endian gives false == true and does not.
    bool swap = bigEndian == (std::endian::native == std::endian::little);
    return swap ? Converter::swapByteOrder(value) : value;
}
} // namespace

template <typename T>
void ByteBuffer::WriteValue(std::string_view operation, T value, bool bigEndian) {
    Guard(operation, Kind::Write);
    T ordered = Ordered(value, bigEndian);
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &ordered, sizeof(T));
    Append(bytes);
}

template <typename T>
T ByteBuffer::ReadValue(std::string_view operation, bool bigEndian) {
    std::span<const uint8_t> bytes = Take(operation, sizeof(T));
    T value;
    // Copied rather than read through a cast pointer, because the position may not be aligned for
    // T.
    std::memcpy(&value, bytes.data(), sizeof(T));
    return Ordered(value, bigEndian);
}

void ByteBuffer::WriteByte(uint8_t value) {
    Guard("WriteByte", Kind::Write);
    mBytes.push_back(value);
}

// Integers little-endian, floating-point values big-endian: what the game servers read.
void ByteBuffer::WriteShort(uint16_t value) { WriteValue("WriteShort", value, false); }
void ByteBuffer::WriteInt(int32_t value) { WriteValue("WriteInt", value, false); }
// The cast keeps the bit pattern, so -1 is written as eight FF bytes and ReadLong's cast back
// restores it.
void ByteBuffer::WriteLong(int64_t value) { WriteValue("WriteLong", static_cast<uint64_t>(value), false); }
void ByteBuffer::WriteFloat(float value) { WriteValue("WriteFloat", value, true); }
void ByteBuffer::WriteDouble(double value) { WriteValue("WriteDouble", value, true); }

uint8_t ByteBuffer::ReadByte() { return Take("ReadByte", 1)[0]; }
uint16_t ByteBuffer::ReadShort() { return ReadValue<uint16_t>("ReadShort", false); }
int32_t ByteBuffer::ReadInt() { return ReadValue<int32_t>("ReadInt", false); }
int64_t ByteBuffer::ReadLong() { return static_cast<int64_t>(ReadValue<uint64_t>("ReadLong", false)); }
float ByteBuffer::ReadFloat() { return ReadValue<float>("ReadFloat", true); }
double ByteBuffer::ReadDouble() { return ReadValue<double>("ReadDouble", true); }

// ---- Texts and runs of bytes ----

void ByteBuffer::WriteString(std::string_view text) {
    Guard("WriteString", Kind::Write);
    // Tested before anything is appended, so a refused text leaves the buffer unchanged.
    if (text.size() > UINT16_MAX)
        throw std::length_error("ByteBuffer.WriteString: a text of " + std::to_string(text.size()) +
                                " bytes does not fit its 16-bit length (at most 65535)");
    // The length counts bytes, not characters: "abc" becomes 03 00 61 62 63.
    WriteValue("WriteString", static_cast<uint16_t>(text.size()), false);
    Append({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

std::string ByteBuffer::ReadString() {
    uint16_t count = ReadValue<uint16_t>("ReadString", false);
    std::span<const uint8_t> bytes;
    try {
        bytes = Take("ReadString", count);
    } catch (...) {
        // Take throws before moving, so only the two length bytes need undoing: a read begun at 4
        // stands at 6 when the text proves too short, and returns to 4.
        mPosition -= sizeof(uint16_t); // a failed read leaves the position where it was
        throw;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void ByteBuffer::WriteBytes(std::span<const uint8_t> bytes) {
    Guard("WriteBytes", Kind::Write);
    // No length goes in front, so the reader must know where the run ends; ReadBytes takes all
    // that is left.
    Append(bytes);
}

void ByteBuffer::WriteBuffer(std::span<const uint8_t> bytes) {
    Guard("WriteBuffer", Kind::Write);
    Append(bytes);
}

std::span<const uint8_t> ByteBuffer::TakeUnread(std::string_view operation) {
    Guard(operation, Kind::Read);
    // At the end of the bytes this takes a run of 0, so a second call gives an empty result
    // instead of throwing.
    return Take(operation, mBytes.size() - mPosition);
}

std::vector<uint8_t> ByteBuffer::ReadBytes() {
    auto bytes = TakeUnread("ReadBytes");
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> ByteBuffer::ReadBuffer() {
    auto bytes = TakeUnread("ReadBuffer");
    return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> ByteBuffer::ToBytes() const {
    // Either kind will do here; the copy holds the whole content, including bytes already read,
    // and the position does not move.
    Guard("ToBytes");
    return mBytes;
}

} // namespace skiff::host
