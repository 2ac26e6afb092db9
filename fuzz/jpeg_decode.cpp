// Fuzz target: JPEG pictures from outside bytes, decoded under small limits so the fuzzer stays fast.
#include "engine/assets/ImageCodec.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff::engine;
    ImageLimits limits{2048, 16u * 1024 * 1024};
    auto decoded = DecodeJpeg(std::span<const uint8_t>(data, size), limits);
    if (decoded &&
        decoded->pixels.size() != static_cast<size_t>(decoded->width) * static_cast<size_t>(decoded->height)) {
        __builtin_trap();
    }
    return 0;
}
