// Font faces from bytes: the built-in font, real glyph metrics, glyph bitmaps in the atlas (checked
// against FreeType's own rendering), atlas overflow, and refusal of bytes that are not a font.
#include "engine/ui/FontFace.h"
#include "engine/ui/DefaultFont.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <vector>

namespace skiff::engine {
namespace {

// FreeType's rendering of one glyph, rows top-down, straight from the library.
struct ReferenceBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rows;
};

ReferenceBitmap RenderWithFreeType(int pixelSize, char32_t codepoint) {
    ReferenceBitmap result;
    FT_Library library;
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    const auto bytes = DefaultFontBytes();
    EXPECT_EQ(FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    EXPECT_EQ(FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL), 0);
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    result.width = static_cast<int>(bitmap.width);
    result.height = static_cast<int>(bitmap.rows);
    for (int y = 0; y < result.height; ++y)
        for (int x = 0; x < result.width; ++x) result.rows.push_back(bitmap.buffer[y * bitmap.pitch + x]);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return result;
}

// Checks that the atlas holds the glyph's bitmap where its texture coordinates say, upright.
void ExpectGlyphInAtlas(const FontFace& font, const GlyphInfo& glyph, int pixelSize, char32_t codepoint) {
    ASSERT_TRUE(glyph.inAtlas);
    const GlyphAtlas& atlas = font.Atlas();
    const int x0 = static_cast<int>(std::lround(glyph.uvMin.x * static_cast<float>(atlas.Width())));
    const int y0 = static_cast<int>(std::lround(glyph.uvMin.y * static_cast<float>(atlas.Height())));
    const int x1 = static_cast<int>(std::lround(glyph.uvMax.x * static_cast<float>(atlas.Width())));
    const int y1 = static_cast<int>(std::lround(glyph.uvMax.y * static_cast<float>(atlas.Height())));
    const ReferenceBitmap reference = RenderWithFreeType(pixelSize, codepoint);
    ASSERT_EQ(x1 - x0, reference.width);
    ASSERT_EQ(y1 - y0, reference.height);
    ASSERT_EQ(glyph.width, reference.width);
    int mismatches = 0;
    for (int y = 0; y < reference.height; ++y) {
        // Atlas rows run bottom-up: the bitmap's top row is the rectangle's highest row.
        const int atlasRow = y1 - 1 - y;
        for (int x = 0; x < reference.width; ++x) {
            const uint8_t expected = reference.rows[static_cast<size_t>(y * reference.width + x)];
            const uint8_t actual = atlas.Pixels()[static_cast<size_t>(atlasRow * atlas.Width() + x0 + x)];
            mismatches += expected != actual;
        }
    }
    EXPECT_EQ(mismatches, 0) << "glyph U+" << std::hex << static_cast<uint32_t>(codepoint);
}

TEST(FontFace, DefaultFontHasRealMetrics) {
    FontFace& font = FontFace::Default();
    EXPECT_EQ(font.FamilyName(), "DejaVu Sans");
    EXPECT_TRUE(font.HasGlyph(U'A'));
    EXPECT_TRUE(font.HasGlyph(0xFFFD));
    EXPECT_FALSE(font.HasGlyph(0x10FFFD));

    const GlyphInfo w = font.GetGlyph(20, U'W');
    const GlyphInfo i = font.GetGlyph(20, U'i');
    const GlyphInfo space = font.GetGlyph(20, U' ');
    EXPECT_GT(w.advance, 1.5f * i.advance);
    EXPECT_GT(w.width, i.width);
    EXPECT_GT(space.advance, 0);
    EXPECT_EQ(space.width, 0);
    EXPECT_FALSE(space.inAtlas);
    // Glyphs scale with the pixel size (hinting rounds each size to whole pixels).
    EXPECT_NEAR(font.GetGlyph(40, U'W').advance, 2 * w.advance, 2.0f);

    const LineMetrics line = font.GetLineMetrics(20);
    EXPECT_GT(line.ascent, 0);
    EXPECT_GT(line.descent, 0);
    EXPECT_GE(line.lineHeight, line.ascent + line.descent);
    // DejaVu Sans: ascender 1901 and descender 483 of 2048 units per em.
    EXPECT_NEAR(line.ascent, 20 * 1901.0f / 2048, 1.0f);
    EXPECT_NEAR(line.descent, 20 * 483.0f / 2048, 1.0f);
    // A capital sits on the baseline and rises about its cap height.
    const GlyphInfo h = font.GetGlyph(20, U'H');
    EXPECT_EQ(h.bearingY, h.height);
    EXPECT_NEAR(h.height, 20 * 1493.0f / 2048, 1.0f);
}

TEST(FontFace, GlyphBitmapsLandUprightInTheAtlas) {
    FontFace& font = FontFace::Default();
    for (char32_t c : {U'A', U'g', U'W', char32_t{0x4E00}, char32_t{0xE9}})
        ExpectGlyphInAtlas(font, font.GetGlyph(32, c), 32, c);
    // Cached glyphs come back unchanged.
    const GlyphInfo first = font.GetGlyph(32, U'g');
    const GlyphInfo second = font.GetGlyph(32, U'g');
    EXPECT_EQ(first.uvMin, second.uvMin);
    EXPECT_EQ(first.uvMax, second.uvMax);
}

TEST(FontFace, FullAtlasStartsOverAndOversizeGlyphsKeepMetrics) {
    auto loaded = FontFace::FromBytes(DefaultFontBytes(), 64);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
    FontFace& font = **loaded;
    const uint32_t generation = font.Atlas().Generation();
    GlyphInfo last;
    for (char32_t c = U'A'; c <= U'Z'; ++c) last = font.GetGlyph(24, c);
    EXPECT_GT(font.Atlas().Generation(), generation);
    ExpectGlyphInAtlas(font, last, 24, U'Z');
    // An early glyph was dropped with the old atlas; asking again places it anew.
    ExpectGlyphInAtlas(font, font.GetGlyph(24, U'A'), 24, U'A');

    const uint32_t before = font.Atlas().Generation();
    const GlyphInfo huge = font.GetGlyph(200, U'W');
    EXPECT_FALSE(huge.inAtlas);
    EXPECT_GT(huge.width, 64);
    EXPECT_GT(huge.advance, 100);
    // A glyph that could never fit does not throw away the glyphs that do.
    EXPECT_EQ(font.Atlas().Generation(), before);

    // Sizes outside the supported range are clamped, not refused.
    EXPECT_EQ(font.GetGlyph(0, U'i').advance, font.GetGlyph(FontFace::MIN_PIXEL_SIZE, U'i').advance);
    EXPECT_EQ(font.GetLineMetrics(100000).lineHeight, font.GetLineMetrics(FontFace::MAX_PIXEL_SIZE).lineHeight);
}

TEST(FontFace, BytesThatAreNotAFontAreRefused) {
    const auto real = DefaultFontBytes();
    const std::vector<uint8_t> truncated(real.begin(), real.begin() + 1000);
    const std::string text = "this is not a font at all";
    const std::vector<uint8_t> garbage(text.begin(), text.end());
    const std::vector<std::vector<uint8_t>> inputs = {{}, garbage, truncated};
    for (const auto& bytes : inputs) {
        auto loaded = FontFace::FromBytes(bytes);
        ASSERT_FALSE(loaded.Ok()) << bytes.size() << " bytes";
        EXPECT_FALSE(loaded.ErrorText().empty());
    }
}

TEST(GlyphAtlas, PacksBitmapsUprightAndApartUntilFull) {
    GlyphAtlas atlas(10, 10);
    // A 3 x 2 bitmap given top row first, with a pitch wider than its rows.
    const uint8_t bitmap[] = {1, 2, 3, 99, 4, 5, 6, 99};
    const auto& pixels = atlas.Pixels();
    // Packing starts one pixel in, leaves one empty pixel between glyphs, and opens a new shelf above
    // the tallest glyph when a row is full.
    const AtlasRect expected[] = {{1, 1, 3, 2}, {5, 1, 3, 2}, {1, 4, 3, 2}, {5, 4, 3, 2}, {1, 7, 3, 2}, {5, 7, 3, 2}};
    for (const AtlasRect& rect : expected) {
        const auto placed = atlas.Add(3, 2, bitmap, 4);
        ASSERT_TRUE(placed);
        EXPECT_EQ(*placed, rect);
    }
    EXPECT_FALSE(atlas.Add(3, 2, bitmap, 4));
    EXPECT_FALSE(atlas.CouldHold(9, 1));
    // Rows are stored bottom-up: the bitmap's lower row is the rectangle's bottom row.
    EXPECT_EQ(pixels[1 * 10 + 1], 4);
    EXPECT_EQ(pixels[2 * 10 + 3], 3);
    EXPECT_EQ(pixels[0], 0);          // texture coordinate (0, 0) samples nothing
    EXPECT_EQ(pixels[1 * 10 + 4], 0); // the gap between neighbours

    const uint32_t generation = atlas.Generation();
    atlas.Clear();
    EXPECT_EQ(atlas.Generation(), generation + 1);
    EXPECT_EQ(pixels[2 * 10 + 3], 0);
    EXPECT_EQ(*atlas.Add(3, 2, bitmap, 4), expected[0]);
    EXPECT_EQ(*atlas.Add(0, 0, nullptr, 0), AtlasRect{}); // an empty bitmap takes no room
}

} // namespace
} // namespace skiff::engine
