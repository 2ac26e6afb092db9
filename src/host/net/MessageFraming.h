#pragma once
// The frame format of the game-server connection, both directions: a 2-byte big-endian payload length
// N (0 to 65535), then N payload bytes; frames follow each other with nothing between them. The socket
// client, the echo server and the tests all cut and build frames here.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace skiff::host {

inline constexpr size_t MAX_PAYLOAD = 65535;
inline constexpr size_t FRAME_HEADER = 2;

// Appends the frame of `payload` to `out`. Throws std::length_error for a payload over 65535 bytes (its
// length cannot be written), leaving `out` unchanged.
void AppendFrame(std::vector<uint8_t>& out, std::span<const uint8_t> payload);
std::vector<uint8_t> BuildFrame(std::span<const uint8_t> payload);

// Reassembles frames from a byte stream read in pieces of any size. It holds only the bytes of the frame
// not yet complete, so what it keeps between reads is below 2 + 65535 bytes.
class FrameAssembler {
public:
    // Appends `bytes`, then calls onFrame(std::span<const uint8_t> payload) for each complete frame in
    // order (the span lives for that call only). A frame is cut only while more than 2 bytes are left, so
    // a zero-length frame that ends the data stays buffered until further bytes arrive. If onFrame
    // throws, the frames before it stay consumed and the exception passes on.
    template <typename OnFrame>
    void Receive(std::span<const uint8_t> bytes, OnFrame&& onFrame) {
        mBuffer.insert(mBuffer.end(), bytes.begin(), bytes.end());
        size_t position = 0;
        try {
            while (mBuffer.size() - position > FRAME_HEADER) {
                size_t length = (static_cast<size_t>(mBuffer[position]) << 8) | mBuffer[position + 1];
                if (mBuffer.size() - position - FRAME_HEADER < length) break; // the prefix stays unread
                std::span<const uint8_t> payload(mBuffer.data() + position + FRAME_HEADER, length);
                position += FRAME_HEADER + length;
                onFrame(payload);
            }
        } catch (...) {
            Consume(position);
            throw;
        }
        Consume(position);
    }

    // As Receive, cutting the same frames, but appends each complete frame (prefix and payload) to `run`
    // and returns how many it appended. Frames that lie wholly inside `bytes` are copied from there once;
    // only the bytes of a frame not yet complete are kept here.
    size_t ReceiveRun(std::span<const uint8_t> bytes, std::vector<uint8_t>& run);

    // Bytes of an incomplete frame kept for the next read.
    size_t Buffered() const { return mBuffer.size(); }
    void Clear() { mBuffer.clear(); }

private:
    // Moves the unconsumed tail to the front, so the buffer begins with the first byte not yet cut.
    void Consume(size_t count);

    std::vector<uint8_t> mBuffer;
};

} // namespace skiff::host
