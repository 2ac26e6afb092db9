// Fuzz target: a byte stream of any content, cut into reads of any sizes, reassembles into the same frames
// as the same stream read at once, keeps every byte accounted for, and holds less than one frame; cut in
// runs (all frames of a read at once) it yields the same frames as cut one by one.
#include "host/net/MessageFraming.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte chooses how the rest is cut into reads.
    const uint8_t pattern = data[0];
    std::span<const uint8_t> stream(data + 1, size - 1);

    skiff::host::FrameAssembler whole;
    std::vector<std::vector<uint8_t>> expected;
    whole.Receive(stream,
                  [&](std::span<const uint8_t> payload) { expected.emplace_back(payload.begin(), payload.end()); });

    skiff::host::FrameAssembler pieces, runPieces;
    std::vector<std::vector<uint8_t>> got, gotFromRuns;
    size_t payloadBytes = 0;
    size_t at = 0, step = 0;
    while (at < stream.size()) {
        size_t length = 1 + ((pattern + step * 7) % 13) * ((step % 3 == 0) ? 97 : 1);
        length = std::min(length, stream.size() - at);
        pieces.Receive(stream.subspan(at, length), [&](std::span<const uint8_t> payload) {
            got.emplace_back(payload.begin(), payload.end());
            payloadBytes += payload.size();
        });
        std::vector<uint8_t> frames{0xEE}; // a run is appended to: what it held before stays
        size_t count = runPieces.ReceiveRun(stream.subspan(at, length), frames);
        size_t offset = 1;
        for (size_t frame = 0; frame < count; ++frame) {
            if (frames.size() - offset < skiff::host::FRAME_HEADER) __builtin_trap();
            size_t payloadLength = (size_t{frames[offset]} << 8) | frames[offset + 1];
            offset += skiff::host::FRAME_HEADER;
            if (frames.size() - offset < payloadLength) __builtin_trap();
            gotFromRuns.emplace_back(frames.begin() + offset, frames.begin() + offset + payloadLength);
            offset += payloadLength;
        }
        // A run holds its frames and nothing else.
        if (frames[0] != 0xEE || offset != frames.size()) __builtin_trap();
        if (runPieces.Buffered() != pieces.Buffered()) __builtin_trap();
        // Never more than one incomplete frame is kept.
        if (pieces.Buffered() > skiff::host::FRAME_HEADER + skiff::host::MAX_PAYLOAD) __builtin_trap();
        at += length;
        ++step;
    }
    if (got != expected || gotFromRuns != expected) __builtin_trap();
    if (payloadBytes + got.size() * skiff::host::FRAME_HEADER + pieces.Buffered() != stream.size()) __builtin_trap();
    if (pieces.Buffered() != whole.Buffered()) __builtin_trap();
    // Every frame cut out builds back to the bytes it came from.
    std::vector<uint8_t> rebuilt;
    for (const auto& payload : got) skiff::host::AppendFrame(rebuilt, payload);
    if (!std::equal(rebuilt.begin(), rebuilt.end(), stream.begin())) __builtin_trap();
    return 0;
}
