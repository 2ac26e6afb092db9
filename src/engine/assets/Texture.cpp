// Pixel storage and access of textures.
#include "engine/assets/Texture.h"

#include <algorithm>
#include <stdexcept>

namespace skiff::engine {

namespace {

// Applies the default ImageLimits, whatever limits a caller gave Decode or LoadImage, so a picture
// adopted under wider limits can be larger than Reinitialize would accept.
void CheckSizeOrThrow(int width, int height) {
    auto check = CheckImageSize(width, height, ImageLimits{});
    if (!check) throw std::invalid_argument("Texture: " + check.ErrorText());
}

void CheckCountOrThrow(size_t count, int width, int height) {
    // The sides are widened before multiplying, so the product is not computed in int. After
    // ReleasePayload both sides are 0 and only an empty span passes.
    if (count != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        throw std::invalid_argument("Texture.SetPixels: " + std::to_string(count) + " pixels given for a " +
                                    std::to_string(width) + "x" + std::to_string(height) + " texture");
    }
}

constexpr Color32 TRANSPARENT_BLACK{0, 0, 0, 0};

} // namespace

Texture::Texture(int width, int height, std::string name) : Asset(std::move(name)) { Reinitialize(width, height); }

Result<std::shared_ptr<Texture>> Texture::Decode(std::span<const uint8_t> bytes, std::string name,
                                                 const ImageLimits& limits) {
    auto image = SKIFF_TRY(DecodeImage(bytes, limits));
    // The 1x1 size is a placeholder, since the constructor rejects smaller sides. Adopt replaces
    // it, so a decoded texture starts at revision 2: one step from Reinitialize, one from Adopt.
    auto texture = std::make_shared<Texture>(1, 1, std::move(name));
    texture->Adopt(std::move(image));
    return texture;
}

Result<void> Texture::LoadImage(std::span<const uint8_t> bytes, const ImageLimits& limits) {
    auto image = SKIFF_TRY(DecodeImage(bytes, limits));
    Adopt(std::move(image));
    return {};
}

// image.pixels must hold width * height entries, because the pixel accessors compute their index
// from the two sides alone.
void Texture::Adopt(DecodedImage&& image) {
    mWidth = image.width;
    mHeight = image.height;
    mPixels = std::move(image.pixels);
    ++mRevision;
}

Color32 Texture::GetPixel32(int x, int y) const {
    // A released texture has no edge pixel to repeat, and clamping to an upper bound of -1 would
    // be undefined.
    if (mPixels.empty()) return TRANSPARENT_BLACK;
    x = std::clamp(x, 0, mWidth - 1);
    y = std::clamp(y, 0, mHeight - 1);
    // Rows lie one after another: in a picture 4 wide, (1, 2) is index 2 * 4 + 1 = 9.
    return mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)];
}

void Texture::SetPixel32(int x, int y, Color32 color) {
    // With both sides 0 after a release, this rejects every write. Accepted writes leave the
    // revision alone until Apply is called.
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return;
    mPixels[static_cast<size_t>(y) * static_cast<size_t>(mWidth) + static_cast<size_t>(x)] = color;
}

std::vector<Color> Texture::GetPixels() const {
    std::vector<Color> colors;
    colors.reserve(mPixels.size());
    for (Color32 pixel : mPixels) colors.push_back(pixel.ToColor());
    return colors;
}

void Texture::SetPixels(std::span<const Color> pixels) {
    // Must come first: the transform below writes into the existing storage and never grows it.
    CheckCountOrThrow(pixels.size(), mWidth, mHeight);
    std::transform(pixels.begin(), pixels.end(), mPixels.begin(), [](Color c) { return Color32::From(c); });
}

void Texture::SetPixels32(std::span<const Color32> pixels) {
    CheckCountOrThrow(pixels.size(), mWidth, mHeight);
    std::copy(pixels.begin(), pixels.end(), mPixels.begin());
}

void Texture::Reinitialize(int width, int height) {
    // Runs before any member changes, so a throw keeps the old picture, and a negative side never
    // reaches the size_t casts.
    CheckSizeOrThrow(width, height);
    mWidth = width;
    mHeight = height;
    mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), TRANSPARENT_BLACK);
    ++mRevision;
}

void Texture::ReleasePayload() {
    mWidth = 0;
    mHeight = 0;
    // Swapping with an empty temporary gives the memory back, where clear() would keep the
    // capacity.
    std::vector<Color32>().swap(mPixels);
}

} // namespace skiff::engine
