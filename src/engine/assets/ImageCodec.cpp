// Format sniffing and the size check shared by the PNG and JPEG decoders.
#include "engine/assets/ImageCodec.h"

#include <cstring>
#include <string>

namespace skiff::engine {

ImageFormat SniffImageFormat(std::span<const uint8_t> bytes) {
    static constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The length is tested first so memcmp never reads past a short input. A match proves only the
    // signature; the decoder still has to check the rest.
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), PNG_SIGNATURE, 8) == 0) return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

Result<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    switch (SniffImageFormat(bytes)) {
    case ImageFormat::Png: return DecodePng(bytes, limits);
    case ImageFormat::Jpeg: return DecodeJpeg(bytes, limits);
    // Leaves the switch for the error below, which also covers empty input.
    case ImageFormat::Unknown: break;
    }
    return MakeError("not a PNG or JPEG image (" + std::to_string(bytes.size()) + " bytes)");
}

// Takes 64-bit sides so that a decoder can pass unsigned 32-bit header fields without their
// wrapping to negative values.
Result<void> CheckImageSize(int64_t width, int64_t height, const ImageLimits& limits) {
    if (width <= 0 || height <= 0) {
        return MakeError("image has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    // Must come before the multiplication, which relies on both sides being bounded.
    if (width > limits.maxDimension || height > limits.maxDimension) {
        return MakeError("image is " + std::to_string(width) + "x" + std::to_string(height) +
                         ", larger than the limit of " + std::to_string(limits.maxDimension) + " per side");
    }
    // Both factors are at most maxDimension (an int), so the product fits in 64 bits.
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // With the default limits 8192x8192 needs 268435456 bytes, exactly the limit, and passes;
    // 16384x16384 passes the side check but needs 1073741824 and is refused here.
    if (bytes > limits.maxDecodedBytes) {
        return MakeError("image is " + std::to_string(width) + "x" + std::to_string(height) + ", " +
                         std::to_string(bytes) + " bytes decoded, more than the limit of " +
                         std::to_string(limits.maxDecodedBytes));
    }
    return {};
}

} // namespace skiff::engine
