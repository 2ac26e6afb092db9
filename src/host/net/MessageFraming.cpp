// Building frames and keeping the reassembly buffer short.
#include "host/net/MessageFraming.h"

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

void FrameAssembler::Consume(size_t count) {
    if (count == 0) return;
    mBuffer.erase(mBuffer.begin(), mBuffer.begin() + static_cast<std::ptrdiff_t>(count));
}

} // namespace skiff::host
