#pragma once
// Decoding PNG and JPEG bytes into RGBA8 pixels and encoding pixels as PNG. Every decoder refuses an image
// whose header asks for more than the limits before it allocates anything, so hostile or truncated
// files end in an error, never in a crash or an unbounded allocation.

#include "engine/base/Math.h"
#include "engine/base/Result.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace skiff::engine {

struct ImageLimits {
    int maxDimension = 16384;                    // per side, in pixels
    size_t maxDecodedBytes = 256u * 1024 * 1024; // width * height * 4
};

// Pixels in rows from the bottom up (row 0 is the bottom of the picture), as textures keep them.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
};

enum class ImageFormat { Unknown, Png, Jpeg };

// The format named by the file's signature bytes.
ImageFormat SniffImageFormat(std::span<const uint8_t> bytes);

[[nodiscard]] Result<DecodedImage> DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
[[nodiscard]] Result<DecodedImage> DecodeJpeg(std::span<const uint8_t> bytes, const ImageLimits& limits = {});
// PNG or JPEG by signature; anything else is refused.
[[nodiscard]] Result<DecodedImage> DecodeImage(std::span<const uint8_t> bytes, const ImageLimits& limits = {});

// An 8-bit RGBA PNG of bottom-up pixels (pixels.size() must be width * height).
[[nodiscard]] Result<std::vector<uint8_t>> EncodePng(int width, int height, std::span<const Color32> pixels);

// Checks a header's dimensions against the limits; the error text says which bound was passed.
[[nodiscard]] Result<void> CheckImageSize(int64_t width, int64_t height, const ImageLimits& limits);

} // namespace skiff::engine
