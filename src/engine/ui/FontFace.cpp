// FreeType faces from memory: glyph metrics and bitmaps per pixel size, cached and packed into an atlas.
#include "engine/ui/FontFace.h"

#include "engine/base/Assert.h"
#include "engine/ui/DefaultFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

namespace skiff::engine {

// ---- FreeType handles ----

// One library per face: FreeType libraries are not shared across threads, and a face never outlives the
// library it came from (members are destroyed in reverse order: the face first).
struct FontFace::FreeTypeHandles {
    struct LibraryDeleter {
        void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    };
    struct FaceDeleter {
        void operator()(FT_Face face) const { FT_Done_Face(face); }
    };
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face;
};

namespace {

std::string FreeTypeErrorText(FT_Error error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned>(error));
    const char* text = FT_Error_String(error);
    return text != nullptr ? std::string(text) + " (FreeType error " + code + ")"
                           : std::string("FreeType error ") + code;
}

uint64_t GlyphKey(int pixelSize, char32_t codepoint) {
    return (static_cast<uint64_t>(pixelSize) << 32) | static_cast<uint64_t>(codepoint);
}

// The rows of a rendered glyph as 8-bit coverage, top row first: grey bitmaps are used in place, one-bit
// bitmaps are expanded into scratch. Returns the first row and the pitch, or nothing for pixel modes
// that carry no plain coverage (colour bitmaps), which then draw as empty.
struct CoverageRows {
    const uint8_t* top = nullptr;
    int pitch = 0;
};

std::optional<CoverageRows> ReadCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& scratch) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // A negative pitch means the rows are stored bottom-up: the top row is then the last in memory.
    const uint8_t* top = bitmap.buffer;
    if (bitmap.pitch < 0) top += static_cast<ptrdiff_t>(rows - 1) * -bitmap.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) return CoverageRows{top, bitmap.pitch};
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return std::nullopt;
    scratch.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = top + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < width; ++x) {
            if (row[x >> 3] & (0x80 >> (x & 7)))
                scratch[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = 255;
        }
    }
    return CoverageRows{scratch.data(), width};
}

} // namespace

// ---- Construction ----

Result<std::unique_ptr<FontFace>> FontFace::FromBytes(std::span<const uint8_t> bytes, int atlasSize) {
    if (bytes.empty()) return MakeError("font bytes are empty");
    auto font =
        std::make_unique<FontFace>(ConstructionKey{}, std::vector<uint8_t>(bytes.begin(), bytes.end()), atlasSize);

    FT_Library library = nullptr;
    if (FT_Error error = FT_Init_FreeType(&library))
        return MakeError("cannot start the font rasteriser: " + FreeTypeErrorText(error));
    font->mHandles->library.reset(library);

    FT_Face face = nullptr;
    if (FT_Error error =
            FT_New_Memory_Face(library, font->mBytes.data(), static_cast<FT_Long>(font->mBytes.size()), 0, &face))
        return MakeError("font bytes are not a readable font: " + FreeTypeErrorText(error));
    font->mHandles->face.reset(face);

    if (!FT_IS_SCALABLE(face)) return MakeError("font has no scalable outlines");
    // Prefer a Unicode character map; FreeType picks one by default when the font has it, but a font
    // that lists another map first would otherwise map code points wrongly.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    font->mFamilyName = face->family_name != nullptr ? face->family_name : "";
    return font;
}

FontFace& FontFace::Default() {
    static std::unique_ptr<FontFace> defaultFace = [] {
        auto loaded = FromBytes(DefaultFontBytes());
        // The bytes are built into the program: failing to read them is a broken build, not input.
        SKIFF_ASSERT(loaded.Ok());
        return std::move(loaded).Value();
    }();
    return *defaultFace;
}

FontFace::FontFace(ConstructionKey, std::vector<uint8_t> bytes, int atlasSize)
    : mBytes(std::move(bytes)), mHandles(std::make_unique<FreeTypeHandles>()), mAtlas(atlasSize, atlasSize) {}

FontFace::~FontFace() = default;

// ---- Metrics ----

bool FontFace::HasGlyph(char32_t codepoint) const { return FT_Get_Char_Index(mHandles->face.get(), codepoint) != 0; }

int FontFace::SelectSize(int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    if (pixelSize != mSelectedSize) {
        if (FT_Set_Pixel_Sizes(mHandles->face.get(), 0, static_cast<FT_UInt>(pixelSize)) != 0)
            mSelectedSize = 0;
        else
            mSelectedSize = pixelSize;
    }
    return pixelSize;
}

LineMetrics FontFace::GetLineMetrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    if (auto found = mLineMetrics.find(pixelSize); found != mLineMetrics.end()) return found->second;
    LineMetrics metrics;
    SelectSize(pixelSize);
    if (mSelectedSize == pixelSize) {
        const FT_Size_Metrics& size = mHandles->face->size->metrics;
        metrics.ascent = static_cast<float>(size.ascender) / 64.0f;
        metrics.descent = static_cast<float>(-size.descender) / 64.0f;
        metrics.lineHeight = static_cast<float>(size.height) / 64.0f;
        // Some fonts leave the line height at zero; ascent plus descent is the least a line needs.
        metrics.lineHeight = std::max(metrics.lineHeight, metrics.ascent + metrics.descent);
    }
    mLineMetrics.emplace(pixelSize, metrics);
    return metrics;
}

GlyphInfo FontFace::GetGlyph(int pixelSize, char32_t codepoint) {
    pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
    const uint64_t key = GlyphKey(pixelSize, codepoint);
    if (auto found = mGlyphs.find(key); found != mGlyphs.end()) return found->second;
    if (mGlyphs.size() >= MAX_CACHED_GLYPHS) {
        mGlyphs.clear();
        mAtlas.Clear();
    }
    GlyphInfo glyph = LoadGlyph(pixelSize, codepoint);
    mGlyphs.emplace(key, glyph);
    return glyph;
}

GlyphInfo FontFace::LoadGlyph(int pixelSize, char32_t codepoint) {
    GlyphInfo glyph;
    SelectSize(pixelSize);
    if (mSelectedSize != pixelSize) return glyph;
    FT_Face face = mHandles->face.get();
    // A glyph that fails to load or render (a damaged outline) draws as nothing rather than failing the
    // whole text.
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    glyph.bearingX = slot->bitmap_left;
    glyph.bearingY = slot->bitmap_top;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    if (glyph.width == 0 || glyph.height == 0) return glyph;

    std::vector<uint8_t> scratch;
    const auto coverage = ReadCoverage(slot->bitmap, scratch);
    if (!coverage) return glyph;
    auto place = mAtlas.Add(glyph.width, glyph.height, coverage->top, coverage->pitch);
    if (!place && mAtlas.CouldHold(glyph.width, glyph.height)) {
        // Full: start a new atlas. Every cached placement is void now, so the cache goes too.
        mAtlas.Clear();
        mGlyphs.clear();
        place = mAtlas.Add(glyph.width, glyph.height, coverage->top, coverage->pitch);
    }
    if (!place) return glyph;
    const float atlasWidth = static_cast<float>(mAtlas.Width());
    const float atlasHeight = static_cast<float>(mAtlas.Height());
    glyph.uvMin = {static_cast<float>(place->x) / atlasWidth, static_cast<float>(place->y) / atlasHeight};
    glyph.uvMax = {static_cast<float>(place->x + place->width) / atlasWidth,
                   static_cast<float>(place->y + place->height) / atlasHeight};
    glyph.inAtlas = true;
    return glyph;
}

} // namespace skiff::engine
