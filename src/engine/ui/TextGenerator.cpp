// Text layout: UTF-8 to code points, glyph metrics, line breaking, alignment and the per-character quads.
#include "engine/ui/TextGenerator.h"

#include "engine/io/Log.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {

// Widths and heights are sums of floats; a line that fits exactly must not wrap or be cut for a
// rounding error.
constexpr float LAYOUT_TOLERANCE = 0.001f;

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Spaces that a line may break after; they hang past the line end instead of wrapping.
bool IsBreakingSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Ideographic scripts break between any two characters.
bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

int HorizontalIndex(TextAnchor anchor) { return static_cast<int>(anchor) % 3; }

int VerticalIndex(TextAnchor anchor) { return static_cast<int>(anchor) / 3; }

float LinePitch(const LineMetrics& metrics, float lineSpacing) {
    return metrics.lineHeight * (std::isfinite(lineSpacing) ? lineSpacing : 1.0f);
}

float BlockHeight(const LineMetrics& metrics, float pitch, size_t lineCount) {
    return lineCount == 0 ? 0 : metrics.lineHeight + pitch * static_cast<float>(lineCount - 1);
}

} // namespace

// ---- Shaping ----

FontFace& TextGenerator::Prepare(std::string_view text, const TextGenerationSettings& settings) {
    FontFace& font = settings.font != nullptr ? *settings.font : FontFace::Default();
    mCodepoints.clear();
    size_t position = 0;
    while (position < text.size() && mCodepoints.size() < MAX_CHARACTERS)
        mCodepoints.push_back(NextCodepoint(text, position));
    if (position < text.size())
        Log::Warning("text of " + std::to_string(text.size()) + " bytes is too long to lay out; only its first " +
                     std::to_string(MAX_CHARACTERS) + " characters are shown");
    MeasureGlyphs(font, settings.fontSize);
    return font;
}

void TextGenerator::MeasureGlyphs(FontFace& font, int fontSize) {
    // A full atlas is cleared while glyphs are added, which voids the placements read before it; reading
    // every glyph again after such a clear puts all of this text's glyphs into the fresh atlas.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t generation = font.Atlas().Generation();
        mGlyphs.clear();
        mGlyphs.reserve(mCodepoints.size());
        for (char32_t c : mCodepoints) mGlyphs.push_back(IsControl(c) ? GlyphInfo{} : font.GetGlyph(fontSize, c));
        if (font.Atlas().Generation() == generation) return;
    }
    Log::Warning("text needs more glyphs than the font atlas of '" + font.FamilyName() +
                 "' holds; some characters draw wrongly");
}

// ---- Line breaking ----

void TextGenerator::BreakLines(HorizontalWrapMode wrap, float maxWidth) {
    mRanges.clear();
    const size_t count = mCodepoints.size();
    const bool wrapping = wrap == HorizontalWrapMode::Wrap;
    const size_t NO_BREAK = static_cast<size_t>(-1);

    size_t lineStart = 0;
    float pen = 0;
    float inkWidth = 0; // pen after the last character that is not a space
    size_t breakAt = NO_BREAK;
    float breakWidth = 0;
    const auto startLine = [&](size_t start) {
        lineStart = start;
        pen = 0;
        inkWidth = 0;
        breakAt = NO_BREAK;
    };

    for (size_t i = 0; i < count;) {
        const char32_t c = mCodepoints[i];
        if (c == '\n') {
            mRanges.push_back({lineStart, i + 1, pen});
            startLine(i + 1);
            ++i;
            continue;
        }
        const float advance = mGlyphs[i].advance;
        const bool space = IsBreakingSpace(c);
        if (wrapping && !space && i > lineStart && pen + advance > maxWidth + LAYOUT_TOLERANCE) {
            if (breakAt != NO_BREAK && breakAt > lineStart) {
                mRanges.push_back({lineStart, breakAt, breakWidth});
                i = breakAt; // the characters after the break are measured again on the new line
            } else {
                // A word longer than the line breaks before the character that does not fit; every
                // line keeps at least one character, so the walk always moves on.
                mRanges.push_back({lineStart, i, inkWidth});
            }
            startLine(i);
            continue;
        }
        if (IsIdeographic(c) && i > lineStart) {
            breakAt = i;
            breakWidth = inkWidth;
        }
        pen += advance;
        if (!space) inkWidth = pen;
        if (space || IsIdeographic(c)) {
            breakAt = i + 1;
            breakWidth = inkWidth;
        }
        ++i;
    }
    mRanges.push_back({lineStart, count, pen});
}

// ---- Layout ----

void TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    FontFace& font = Prepare(text, settings);
    const Rect& rect = settings.rect;
    BreakLines(settings.horizontalOverflow, rect.width);

    const LineMetrics metrics = font.GetLineMetrics(settings.fontSize);
    const float pitch = LinePitch(metrics, settings.lineSpacing);
    size_t keptLines = mRanges.size();
    if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
        while (keptLines > 0 && BlockHeight(metrics, pitch, keptLines) > rect.height + LAYOUT_TOLERANCE) --keptLines;
    }
    const float blockHeight = BlockHeight(metrics, pitch, keptLines);
    float blockTop = rect.yMax();
    if (VerticalIndex(settings.textAnchor) == 1)
        blockTop = rect.y + rect.height / 2 + blockHeight / 2;
    else if (VerticalIndex(settings.textAnchor) == 2)
        blockTop = rect.yMin() + blockHeight;

    mCharacters.clear();
    mLines.clear();
    // Kept lines are a prefix of the text, so character i owns vertices 4i to 4i + 3; the quads are
    // written in place over default vertices (spare channels at their defaults).
    const size_t keptCharacters = keptLines == 0 ? 0 : mRanges[keptLines - 1].end;
    mVerts.assign(4 * keptCharacters, UIVertex{});
    mCharacters.reserve(keptCharacters + 1);

    const auto lineStartX = [&](float width) {
        switch (HorizontalIndex(settings.textAnchor)) {
        case 1: return rect.x + rect.width / 2 - width / 2;
        case 2: return rect.xMax() - width;
        default: return rect.xMin();
        }
    };
    // Nothing fits: the caret waits at the anchor.
    Vector2 caret{lineStartX(0), blockTop};
    for (size_t line = 0; line < keptLines; ++line) {
        const LineRange& range = mRanges[line];
        const float top = blockTop - pitch * static_cast<float>(line);
        const float baseline = top - metrics.ascent;
        float pen = lineStartX(range.width);
        mLines.push_back({static_cast<int>(range.start), metrics.lineHeight, top});

        for (size_t i = range.start; i < range.end; ++i) {
            const GlyphInfo& glyph = mGlyphs[i];
            mCharacters.push_back({{pen, top}, glyph.advance});
            UIVertex* quad = mVerts.data() + 4 * i;
            for (int k = 0; k < 4; ++k) quad[k].color = settings.color;
            if (glyph.width > 0 && glyph.height > 0) {
                const float left = pen + static_cast<float>(glyph.bearingX);
                const float right = left + static_cast<float>(glyph.width);
                const float upper = baseline + static_cast<float>(glyph.bearingY);
                const float lower = upper - static_cast<float>(glyph.height);
                quad[0].position = {left, upper, 0};
                quad[0].uv0 = {glyph.uvMin.x, glyph.uvMax.y};
                quad[1].position = {right, upper, 0};
                quad[1].uv0 = {glyph.uvMax.x, glyph.uvMax.y};
                quad[2].position = {right, lower, 0};
                quad[2].uv0 = {glyph.uvMax.x, glyph.uvMin.y};
                quad[3].position = {left, lower, 0};
                quad[3].uv0 = {glyph.uvMin.x, glyph.uvMin.y};
            } else {
                for (int k = 0; k < 4; ++k) quad[k].position = {pen, baseline, 0};
            }
            pen += glyph.advance;
        }
        // A text ending in a line feed has an empty last line, so the caret lands at its start.
        caret = {pen, top};
    }
    if (keptLines == 0) {
        // Callers place carets by line, so there is always one.
        mLines.push_back({0, metrics.lineHeight, blockTop});
    }
    mCharacters.push_back({caret, 0});
}

void TextGenerator::AddQuadsTo(VertexHelper& helper) const { helper.AddUIVertexQuads(mVerts); }

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    Prepare(text, settings);
    BreakLines(HorizontalWrapMode::Overflow, 0);
    float width = 0;
    for (const LineRange& range : mRanges) width = std::max(width, range.width);
    return width;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    FontFace& font = Prepare(text, settings);
    BreakLines(settings.horizontalOverflow, settings.rect.width);
    const LineMetrics metrics = font.GetLineMetrics(settings.fontSize);
    return BlockHeight(metrics, LinePitch(metrics, settings.lineSpacing), mRanges.size());
}

} // namespace skiff::engine
