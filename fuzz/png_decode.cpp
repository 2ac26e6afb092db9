// Fuzz target: PNG pictures from outside bytes, decoded under small limits so the fuzzer stays fast; a
// picture that decodes is encoded again and must decode to the same pixels.
#include "engine/assets/ImageCodec.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff::engine;
    ImageLimits limits{2048, 16u * 1024 * 1024};
    auto decoded = DecodePng(std::span<const uint8_t>(data, size), limits);
    if (!decoded) return 0;
    auto encoded = EncodePng(decoded->width, decoded->height, decoded->pixels);
    if (!encoded) __builtin_trap();
    auto again = DecodePng(*encoded, limits);
    if (!again || again->pixels != decoded->pixels) __builtin_trap();
    return 0;
}
