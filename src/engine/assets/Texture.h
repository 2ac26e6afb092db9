#pragma once
// Texture: a readable and writable RGBA8 picture. Rows are kept from the bottom up, so pixel (0, 0) is the
// bottom-left corner, as sprite rectangles and brush code count them.

#include "engine/assets/Asset.h"
#include "engine/assets/ImageCodec.h"
#include "engine/base/Math.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

class Texture : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "texture";

    // A picture of transparent black pixels. Throws std::invalid_argument when a side is below 1 or the
    // size passes the image limits.
    Texture(int width, int height, std::string name = {});

    // Decodes PNG or JPEG bytes; a bad or oversized picture gives the decoder's error.
    [[nodiscard]] static Result<std::shared_ptr<Texture>> Decode(std::span<const uint8_t> bytes, std::string name = {},
                                                                 const ImageLimits& limits = {});
    // Replaces size and pixels with the decoded picture; on failure the texture is left unchanged.
    [[nodiscard]] Result<void> LoadImage(std::span<const uint8_t> bytes, const ImageLimits& limits = {});

    std::string_view TypeName() const override { return TYPE_NAME; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Reads clamp the coordinates to the picture (edge pixels repeat); writes outside it are ignored.
    Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
    Color32 GetPixel32(int x, int y) const;
    void SetPixel(int x, int y, Color color) { SetPixel32(x, y, Color32::From(color)); }
    void SetPixel32(int x, int y, Color32 color);

    // All pixels, bottom row first. The setters throw std::invalid_argument unless given exactly
    // Width() * Height() pixels.
    std::vector<Color> GetPixels() const;
    std::vector<Color32> GetPixels32() const { return mPixels; }
    void SetPixels(std::span<const Color> pixels);
    void SetPixels32(std::span<const Color32> pixels);

    // Direct access for renderers and copies.
    std::span<const Color32> Pixels() const { return mPixels; }
    std::span<Color32> MutablePixels() { return mPixels; }

    // Marks pixel changes as finished; a renderer that caches the picture re-reads it when Revision()
    // moved on.
    void Apply() { ++mRevision; }
    uint64_t Revision() const { return mRevision; }

    // Changes the size; the pixels become transparent black. Same limits as the constructor.
    void Reinitialize(int width, int height);

    [[nodiscard]] Result<std::vector<uint8_t>> EncodeToPNG() const { return EncodePng(mWidth, mHeight, mPixels); }

protected:
    void ReleasePayload() override;

private:
    void Adopt(DecodedImage&& image);

    int mWidth = 0;
    int mHeight = 0;
    std::vector<Color32> mPixels;
    uint64_t mRevision = 0;
};

} // namespace skiff::engine
