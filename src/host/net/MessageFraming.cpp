// Building frames and keeping the reassembly buffer short.
#include "host/net/MessageFraming.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace skiff::host {

void AppendFrame(std::vector<uint8_t>& out, std::span<const uint8_t> payload) {
    if (payload.size() > MAX_PAYLOAD)
        throw std::length_error("a payload of " + std::to_string(payload.size()) +
                                " bytes does not fit a frame (at most 65535 bytes); nothing was sent");
    out.reserve(out.size() + FRAME_HEADER + payload.size());
    out.push_back(static_cast<uint8_t>(payload.size() >> 8));
    out.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<uint8_t> BuildFrame(std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame;
    AppendFrame(frame, payload);
    return frame;
}

size_t FrameAssembler::ReceiveRun(std::span<const uint8_t> bytes, std::vector<uint8_t>& run) {
    size_t at = 0; // the first byte of `bytes` not yet taken
    size_t count = 0;
    if (!mBuffer.empty()) {
        // The frame begun by an earlier read: its prefix first, then no more bytes than it lacks.
        if (mBuffer.size() == 1) {
            if (bytes.empty()) return 0;
            mBuffer.push_back(bytes[0]);
            at = 1;
        }
        size_t frame = FRAME_HEADER + ((size_t{mBuffer[0]} << 8) | mBuffer[1]);
        size_t take = std::min(frame - mBuffer.size(), bytes.size() - at);
        mBuffer.insert(mBuffer.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
        at += take;
        if (mBuffer.size() < frame) return 0;
        // As in Receive, a frame is cut only while more than a prefix's worth is left: an empty frame
        // ending the data waits for the next byte.
        if (frame == FRAME_HEADER && at == bytes.size()) return 0;
        run.insert(run.end(), mBuffer.begin(), mBuffer.end());
        mBuffer.clear();
        count = 1;
    }
    size_t first = at;
    while (bytes.size() - at > FRAME_HEADER) {
        size_t length = (size_t{bytes[at]} << 8) | bytes[at + 1];
        if (bytes.size() - at - FRAME_HEADER < length) break; // the prefix stays unread
        at += FRAME_HEADER + length;
        ++count;
    }
    run.insert(run.end(), bytes.begin() + static_cast<std::ptrdiff_t>(first),
               bytes.begin() + static_cast<std::ptrdiff_t>(at));
    mBuffer.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return count;
}

void FrameAssembler::Consume(size_t count) {
    if (count == 0) return;
    mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace skiff::host
