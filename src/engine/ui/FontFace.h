#pragma once
// FontFace: a TrueType/OpenType face read from bytes, with glyph metrics and rendered glyphs at pixel
// sizes, cached per (size, code point) and packed into the face's glyph atlas. Main thread only.

#include "engine/base/Math.h"
#include "engine/base/Result.h"
#include "engine/ui/GlyphAtlas.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace skiff::engine {

// Metrics of one glyph at one pixel size, in pixels, y up. The pen sits on the baseline; the bitmap's
// top-left corner is at pen + (bearingX, bearingY).
struct GlyphInfo {
    float advance = 0;
    int bearingX = 0;
    int bearingY = 0;
    int width = 0;
    int height = 0;
    // Texture coordinates of the bitmap's corners in the atlas (bottom-left origin); both zero for a
    // glyph without pixels or one that did not fit.
    Vector2 uvMin;
    Vector2 uvMax;
    bool inAtlas = false;
};

// Vertical metrics at one pixel size, in pixels: ascent above the baseline, descent below it (positive),
// and the distance from one baseline to the next.
struct LineMetrics {
    float ascent = 0;
    float descent = 0;
    float lineHeight = 0;
};

class FontFace {
public:
    static constexpr int MIN_PIXEL_SIZE = 1;
    static constexpr int MAX_PIXEL_SIZE = 512;
    static constexpr int DEFAULT_ATLAS_SIZE = 1024;

    // Reads a face from font file bytes (the face keeps its own copy). Returns an error naming the cause
    // when the bytes are not a font FreeType can read or the face has no scalable outlines.
    static Result<std::unique_ptr<FontFace>> FromBytes(std::span<const uint8_t> bytes,
                                                       int atlasSize = DEFAULT_ATLAS_SIZE);
    // The bundled default font (DejaVu Sans), read on first use and shared by every caller.
    static FontFace& Default();

    // Only FromBytes can make the key, so FromBytes stays the one way to build a face.
    class ConstructionKey {
        friend class FontFace;
        ConstructionKey() = default;
    };
    FontFace(ConstructionKey, std::vector<uint8_t> bytes, int atlasSize);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& FamilyName() const { return mFamilyName; }
    bool HasGlyph(char32_t codepoint) const;

    // Sizes are clamped to [MIN_PIXEL_SIZE, MAX_PIXEL_SIZE].
    LineMetrics GetLineMetrics(int pixelSize);
    // A code point the face lacks gets the face's missing-glyph box. A glyph larger than the atlas keeps
    // its metrics but has inAtlas false. Adding a glyph to a full atlas clears the atlas first (bumping
    // its generation), so a caller that lays out several glyphs checks the generation afterwards.
    GlyphInfo GetGlyph(int pixelSize, char32_t codepoint);

    const GlyphAtlas& Atlas() const { return mAtlas; }

private:
    struct FreeTypeHandles;
    int SelectSize(int pixelSize);
    GlyphInfo LoadGlyph(int pixelSize, char32_t codepoint);

    // Bound on cached glyph entries: a text that walks the whole of Unicode at many sizes must not grow
    // memory without limit.
    static constexpr size_t MAX_CACHED_GLYPHS = 1 << 16;

    std::vector<uint8_t> mBytes; // FreeType reads the face from these for the face's whole life
    std::unique_ptr<FreeTypeHandles> mHandles;
    std::string mFamilyName;
    int mSelectedSize = 0;
    GlyphAtlas mAtlas;
    std::unordered_map<uint64_t, GlyphInfo> mGlyphs;
    std::unordered_map<int, LineMetrics> mLineMetrics;
};

} // namespace skiff::engine
