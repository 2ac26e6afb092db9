#pragma once
// GlyphAtlas: one alpha texture holding the rendered glyphs of a font face, packed in shelves, so that a
// whole text draws from a single texture.

#include <cstdint>
#include <optional>
#include <vector>

namespace skiff::engine {

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const AtlasRect&) const = default;
};

class GlyphAtlas {
public:
    // Sizes below 1 are raised to 1.
    GlyphAtlas(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Coverage bytes, Width() per row; row 0 is the bottom row (texture coordinates start at the bottom
    // left).
    const std::vector<uint8_t>& Pixels() const { return mPixels; }

    // Bumps when Clear drops every glyph: rectangles handed out before are no longer valid.
    uint32_t Generation() const { return mGeneration; }
    // Bumps whenever the pixels change, so a renderer knows when to upload the texture again.
    uint32_t Revision() const { return mRevision; }

    // Copies a glyph bitmap into a free place and returns where (x, y is the bottom-left pixel). The
    // atlas's bottom row and left column stay empty, so texture coordinate (0, 0), which zero-size quads
    // carry, always samples nothing. rows
    // points at the top row, as rasterisers deliver them, each pitch bytes after the one above. Returns
    // nothing when the atlas has no room left for it; an empty bitmap takes no room and gets an empty
    // rectangle.
    std::optional<AtlasRect> Add(int width, int height, const uint8_t* rows, int pitch);

    // Whether a bitmap of this size fits into the atlas when it is empty.
    bool CouldHold(int width, int height) const {
        return width + 2 * PADDING <= mWidth && height + 2 * PADDING <= mHeight;
    }

    // Drops every glyph and starts packing from scratch.
    void Clear();

private:
    // One empty pixel between glyphs keeps bilinear sampling of one glyph from bleeding into the next.
    static constexpr int PADDING = 1;

    int mWidth;
    int mHeight;
    std::vector<uint8_t> mPixels;
    uint32_t mGeneration = 0;
    uint32_t mRevision = 0;
    int mShelfX = PADDING;
    int mShelfY = PADDING;
    int mShelfHeight = 0;
};

} // namespace skiff::engine
