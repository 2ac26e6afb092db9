#pragma once
// TextGenerator: lays out a UTF-8 text with a font face into one quad per character (line feeds
// included), with per-line and per-character placement for carets and selections, and the text's
// preferred size.

#include "engine/ui/FontFace.h"
#include "engine/ui/TextGenerationSettings.h"
#include "engine/ui/UIVertex.h"

#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class VertexHelper;

// Placement of one character: the pen position where it starts (x) at the top of its line (y), and its
// advance.
struct UICharInfo {
    Vector2 cursorPos;
    float charWidth = 0;
};

// One laid-out line: its first character (an index into the text's code points), its height (the font's
// line height) and the y of its top edge.
struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
};

class TextGenerator {
public:
    // Texts are cut to this many code points for layout, which bounds the mesh at 65,528 vertices.
    static constexpr size_t MAX_CHARACTERS = 16382;

    // Lays text out. Every code point of the text on a kept line gets one quad of four vertices (top-left,
    // top-right, bottom-right, bottom-left) in text order: a glyph's quad covers its bitmap; a line feed,
    // a space, a control character or a glyph without pixels gets a zero-size quad at the pen position
    // on the baseline. Malformed UTF-8 lays out as U+FFFD. Lines dropped by vertical truncation get no
    // quads and no character entries.
    void Populate(std::string_view text, const TextGenerationSettings& settings);

    // Four vertices per laid-out character.
    const std::vector<UIVertex>& Verts() const { return mVerts; }
    int VertexCount() const { return static_cast<int>(mVerts.size()); }
    // One entry per laid-out character, then one more for the caret position after the last of them.
    const std::vector<UICharInfo>& Characters() const { return mCharacters; }
    // At least one line, even for an empty text (its caret needs one).
    const std::vector<UILineInfo>& Lines() const { return mLines; }
    int LineCount() const { return static_cast<int>(mLines.size()); }

    // Appends the quads of the last Populate to a mesh under construction.
    void AddQuadsTo(VertexHelper& helper) const;

    // The width the text needs without wrapping: its longest line.
    float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    // The height the text needs with the settings' wrapping and no vertical truncation.
    float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

private:
    struct LineRange {
        size_t start = 0;
        size_t end = 0;  // one past the line's last character, its line feed included
        float width = 0; // what alignment measures: trailing spaces of a wrapped line hang outside
    };

    FontFace& Prepare(std::string_view text, const TextGenerationSettings& settings);
    void MeasureGlyphs(FontFace& font, int fontSize);
    void BreakLines(HorizontalWrapMode wrap, float maxWidth);

    std::u32string mCodepoints;
    std::vector<GlyphInfo> mGlyphs;
    std::vector<LineRange> mRanges;
    std::vector<UIVertex> mVerts;
    std::vector<UICharInfo> mCharacters;
    std::vector<UILineInfo> mLines;
};

} // namespace skiff::engine
