#pragma once
// The scripts' reader and writer of binary payloads. A buffer is either a write buffer (made empty; it
// only grows) or a read buffer (made over bytes; it is read from the front). Integers are little-endian,
// floating-point values big-endian, texts a 16-bit little-endian byte count and their UTF-8 bytes. These
// encodings reach the game server and are fixed.
//
// Misuse throws std::logic_error with a message that names the operation: a read on a write buffer, a
// write on a read buffer, a read past the end, any use after Close.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class ByteBuffer : public std::enable_shared_from_this<ByteBuffer> {
public:
    enum class Kind { Write, Read };

    // A write buffer.
    ByteBuffer();
    // A read buffer over `bytes`, read from the first byte.
    explicit ByteBuffer(std::vector<uint8_t> bytes);
    explicit ByteBuffer(std::span<const uint8_t> bytes)
        : ByteBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end())) {}

    // Makes this a fresh read buffer over a copy of `bytes`, keeping the memory it already has (the
    // event queue reuses the buffers of delivered messages this way).
    void Reuse(std::span<const uint8_t> bytes);

    Kind GetKind() const { return mKind; }
    bool IsClosed() const { return mClosed; }

    // Drops the content; every later operation throws.
    void Close();

    void WriteByte(uint8_t value);
    void WriteShort(uint16_t value);
    void WriteInt(int32_t value);
    void WriteLong(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // Throws when the text has more than 65535 UTF-8 bytes (its count would not fit).
    void WriteString(std::string_view text);
    void WriteBytes(std::span<const uint8_t> bytes);
    void WriteBuffer(std::span<const uint8_t> bytes);

    uint8_t ReadByte();
    uint16_t ReadShort();
    int32_t ReadInt();
    int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    // Every byte from the read position to the end (the position moves to the end).
    std::vector<uint8_t> ReadBytes();
    std::vector<uint8_t> ReadBuffer();
    // As ReadBuffer, without a copy: valid until the buffer changes or goes.
    std::span<const uint8_t> TakeUnread(std::string_view operation = "ReadBuffer");

    // The whole content, independent of the read position (either kind).
    std::vector<uint8_t> ToBytes() const;
    // Writes go straight into the content, so there is nothing to flush; kept for scripts.
    void Flush() const { Guard("Flush"); }

    size_t Length() const { return mBytes.size(); }
    size_t Position() const { return mPosition; }

private:
    void Guard(std::string_view operation) const;
    void Guard(std::string_view operation, Kind needed) const;
    void Append(std::span<const uint8_t> bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
    template <typename T>
    void WriteValue(std::string_view operation, T value, bool bigEndian);
    template <typename T>
    T ReadValue(std::string_view operation, bool bigEndian);
    // The next `count` bytes, checked against the end; moves the position past them.
    std::span<const uint8_t> Take(std::string_view operation, size_t count);

    std::vector<uint8_t> mBytes;
    size_t mPosition = 0;
    Kind mKind;
    bool mClosed = false;
};

} // namespace skiff::host
