// PNG through libpng's simplified interface, which keeps libpng's error jumps inside libpng: every failure
// comes back as a zero return with a message, so no C++ frame is ever jumped over.
#include "engine/assets/ImageCodec.h"

#include <png.h>

#include <cstring>
#include <string>

namespace skiff::engine {

namespace {

// Frees libpng's state on every path; png_image_free does nothing once libpng freed it itself.
class PngImage {
public:
    PngImage() {
        std::memset(&mImage, 0, sizeof mImage);
        mImage.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&mImage); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* operator->() { return &mImage; }
    png_image* Get() { return &mImage; }
    std::string Message() const { return mImage.message[0] != 0 ? std::string(mImage.message) : "unknown error"; }

private:
    png_image mImage;
};

} // namespace

Result<DecodedImage> DecodePng(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    PngImage image;
    if (png_image_begin_read_from_memory(image.Get(), bytes.data(), bytes.size()) == 0) {
        return MakeError("bad PNG: " + image.Message());
    }
    SKIFF_TRY(CheckImageSize(image->width, image->height, limits));

    image->format = PNG_FORMAT_RGBA;
    DecodedImage decoded;
    decoded.width = static_cast<int>(image->width);
    decoded.height = static_cast<int>(image->height);
    decoded.pixels.resize(static_cast<size_t>(decoded.width) * static_cast<size_t>(decoded.height));
    // A negative stride makes libpng store the bottom row first, which is the texture's own row order,
    // so no flip is needed afterwards.
    auto stride = -static_cast<png_int_32>(decoded.width * 4);
    if (png_image_finish_read(image.Get(), nullptr, decoded.pixels.data(), stride, nullptr) == 0) {
        return MakeError("bad PNG: " + image.Message());
    }
    return decoded;
}

Result<std::vector<uint8_t>> EncodePng(int width, int height, std::span<const Color32> pixels) {
    SKIFF_TRY(CheckImageSize(width, height, ImageLimits{}));
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return MakeError("PNG encode: " + std::to_string(pixels.size()) + " pixels given for a " +
                         std::to_string(width) + "x" + std::to_string(height) + " image");
    }
    PngImage image;
    image->width = static_cast<png_uint_32>(width);
    image->height = static_cast<png_uint_32>(height);
    image->format = PNG_FORMAT_RGBA;
    auto stride = -static_cast<png_int_32>(width * 4);
    png_alloc_size_t size = 0;
    // The first call only measures; the second writes into a buffer of that size.
    if (png_image_write_to_memory(image.Get(), nullptr, &size, 0, pixels.data(), stride, nullptr) == 0) {
        return MakeError("PNG encode: " + image.Message());
    }
    std::vector<uint8_t> out(size);
    if (png_image_write_to_memory(image.Get(), out.data(), &size, 0, pixels.data(), stride, nullptr) == 0) {
        return MakeError("PNG encode: " + image.Message());
    }
    out.resize(size);
    return out;
}

} // namespace skiff::engine
