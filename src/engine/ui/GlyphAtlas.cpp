// Shelf packing of glyph bitmaps into one alpha texture.
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace skiff::engine {

GlyphAtlas::GlyphAtlas(int width, int height)
    : mWidth(std::max(1, width)), mHeight(std::max(1, height)),
      mPixels(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0) {}

std::optional<AtlasRect> GlyphAtlas::Add(int width, int height, const uint8_t* rows, int pitch) {
    if (width <= 0 || height <= 0) return AtlasRect{};
    if (!CouldHold(width, height)) return std::nullopt;

    // At mWidth 1024 and mShelfX 1000, a glyph 23 wide still fits (1000 + 23 + 1 = 1024), while
    // one 24 wide starts a new shelf.
    if (mShelfX + width + PADDING > mWidth) {
        // Next shelf above the current one.
        mShelfY += mShelfHeight;
        mShelfX = PADDING;
        mShelfHeight = 0;
    }
    // Failing here leaves the pixels and mRevision alone, but a move to the next shelf made above
    // stays.
    if (mShelfY + height + PADDING > mHeight) return std::nullopt;

    const AtlasRect rect{mShelfX, mShelfY, width, height};
    for (int row = 0; row < height; ++row) {
        // Source rows run top-down, atlas rows bottom-up.
        const uint8_t* source = rows + static_cast<ptrdiff_t>(row) * pitch;
        const size_t targetRow = static_cast<size_t>(rect.y + height - 1 - row);
        std::memcpy(&mPixels[targetRow * static_cast<size_t>(mWidth) + static_cast<size_t>(rect.x)], source,
                    static_cast<size_t>(width));
    }
    mShelfX += width + PADDING;
    // Glyphs 10 and then 14 high raise this to 11 and then 15, so a shelf at y 1 is followed by
    // one at 16.
    mShelfHeight = std::max(mShelfHeight, height + PADDING);
    ++mRevision;
    return rect;
}

void GlyphAtlas::Clear() {
    // Add writes only a glyph's own pixels, so old coverage left here would show in the gaps
    // between new glyphs.
    std::fill(mPixels.begin(), mPixels.end(), uint8_t{0});
    mShelfX = PADDING;
    mShelfY = PADDING;
    mShelfHeight = 0;
    ++mGeneration;
    ++mRevision;
}

} // namespace skiff::engine
