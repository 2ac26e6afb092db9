// Text layout with the built-in font: one quad per character, real glyph metrics, the nine anchors,
// wrapping, truncation, empty and malformed text, carets and preferred sizes.
#include "engine/ui/TextGenerator.h"
#include "engine/io/Log.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace skiff::engine {
namespace {

// Lays out short texts with the default font and compares the resulting quads, lines and caret
// positions with numbers worked out from that font's own metrics. Each test fills in a settings
// object, calls Populate on the shared generator and then reads its vertices, lines and
// characters, which describe the latest call. Expected positions are built from advances, ascent
// and line height, so they do not depend on one particular set of glyph sizes. Y grows upwards, so
// later lines have smaller values. The last test passes the quads on to a VertexHelper and checks
// the triangle stream.
constexpr int SIZE = 20;

// Helpers here measure with the same font and size that Settings puts into the layout, so expected
// and actual positions can be compared directly.
class TextGeneratorTest : public ::testing::Test {
protected:
    FontFace& font = FontFace::Default();
    TextGenerator generator;

    // Leaves the overflow modes, line spacing and colour at their defaults; the tests rely on
    // those being wrap, truncate and a spacing of 1 unless they set them.
    TextGenerationSettings Settings(Rect rect, TextAnchor anchor = TextAnchor::UpperLeft) const {
        TextGenerationSettings settings;
        settings.font = &font;
        settings.fontSize = SIZE;
        settings.rect = rect;
        settings.textAnchor = anchor;
        return settings;
    }
    float Advance(char32_t c) { return font.GetGlyph(SIZE, c).advance; }
    // A plain sum of advances, with no adjustment between pairs of characters. Wrapping tests use
    // it as the exact width limit, so the generator has to measure text in the same way.
    float Width(std::u32string_view text) {
        float width = 0;
        for (char32_t c : text) width += Advance(c);
        return width;
    }
    float LineHeight() { return font.GetLineMetrics(SIZE).lineHeight; }
    float Ascent() { return font.GetLineMetrics(SIZE).ascent; }
    // Line starts are indices into the characters, with a line feed counted as the last character
    // of its line: "ab\ncd" starts at 0 and 3.
    std::vector<int> LineStarts() const {
        std::vector<int> starts;
        for (const UILineInfo& line : generator.Lines()) starts.push_back(line.startCharIdx);
        return starts;
    }
    // Corner k (0 top-left .. 3 bottom-left) of the quad of character q.
    Vector3 Corner(int q, int k) const { return generator.Verts()[static_cast<size_t>(4 * q + k)].position; }
};

// Spans -500 to 500 across and -300 to 300 up, roomy enough that the short texts neither wrap nor
// get truncated.
const Rect WIDE{-500, -300, 1000, 600};

TEST_F(TextGeneratorTest, EveryCharacterGetsOneQuadLineFeedsIncluded) {
    const char* texts[] = {"Hello", "a\nb", "\n\n", "a b\tc", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "ab\n", "x"};
    for (const char* text : texts) {
        // Both modes must give the same result because every text fits the width.
        for (auto wrap : {HorizontalWrapMode::Wrap, HorizontalWrapMode::Overflow}) {
            auto settings = Settings(WIDE);
            settings.horizontalOverflow = wrap;
            generator.Populate(text, settings);
            const std::u32string codepoints = DecodeUtf8(text);
            // Quads are counted per code point, not per byte, which matters for the multi-byte
            // text.
            ASSERT_EQ(generator.VertexCount(), 4 * static_cast<int>(codepoints.size())) << text;
            // The extra entry is the caret position after the last character: "a\nb" gives 12
            // vertices but 4 character entries.
            ASSERT_EQ(generator.Characters().size(), codepoints.size() + 1) << text;
            // A line feed's quad is a point at the end of its line, on the baseline.
            float pen = WIDE.xMin();
            for (size_t q = 0; q < codepoints.size(); ++q) {
                if (codepoints[q] == '\n') {
                    // Giving a line feed a quad of zero size keeps the rule that character q owns
                    // vertices 4q to 4q + 3, on which Corner depends.
                    for (int k = 0; k < 4; ++k)
                        EXPECT_EQ(Corner(static_cast<int>(q), k), Corner(static_cast<int>(q), 0)) << text;
                    EXPECT_FLOAT_EQ(Corner(static_cast<int>(q), 0).x, pen) << text;
                    // Lines are left-aligned here, so the pen returns to the left edge.
                    pen = WIDE.xMin();
                } else {
                    pen += Advance(codepoints[q]);
                }
            }
        }
    }
}

TEST_F(TextGeneratorTest, QuadsFollowRealGlyphMetrics) {
    generator.Populate("Wi", Settings(WIDE));
    const GlyphInfo w = font.GetGlyph(SIZE, U'W');
    const GlyphInfo i = font.GetGlyph(SIZE, U'i');
    // The first line's top touches the rectangle's top, and its baseline lies one ascent below.
    const float baseline = WIDE.yMax() - Ascent();
    // W: corners in the order top-left, top-right, bottom-right, bottom-left.
    EXPECT_FLOAT_EQ(Corner(0, 0).x, WIDE.xMin() + static_cast<float>(w.bearingX));
    // The vertical bearing is measured upwards from the baseline to the glyph's top, and the
    // height then runs down from there.
    EXPECT_FLOAT_EQ(Corner(0, 0).y, baseline + static_cast<float>(w.bearingY));
    EXPECT_FLOAT_EQ(Corner(0, 1).x - Corner(0, 0).x, static_cast<float>(w.width));
    EXPECT_FLOAT_EQ(Corner(0, 2).y, Corner(0, 0).y - static_cast<float>(w.height));
    EXPECT_EQ(Corner(0, 2).x, Corner(0, 1).x);
    EXPECT_EQ(Corner(0, 3).x, Corner(0, 0).x);
    EXPECT_EQ(Corner(0, 3).y, Corner(0, 2).y);
    // i starts one W advance further on.
    EXPECT_FLOAT_EQ(Corner(1, 0).x, WIDE.xMin() + w.advance + static_cast<float>(i.bearingX));
    // Equal-sized cells would pass the position checks for a fixed-width font; this one demands
    // that W is more than twice as wide as i.
    EXPECT_GT(Corner(0, 1).x - Corner(0, 0).x, 2 * (Corner(1, 1).x - Corner(1, 0).x));
    EXPECT_FLOAT_EQ(generator.Characters()[1].cursorPos.x - generator.Characters()[0].cursorPos.x, w.advance);
    EXPECT_FLOAT_EQ(generator.Characters()[0].charWidth, w.advance);
    // Texture coordinates span the glyph's atlas rectangle, upright.
    const auto& verts = generator.Verts();
    // The top-left vertex takes the larger v coordinate, so v grows upwards along with y; swapping
    // the two would turn the glyph upside down.
    EXPECT_EQ(verts[0].uv0, (Vector2{w.uvMin.x, w.uvMax.y}));
    EXPECT_EQ(verts[2].uv0, (Vector2{w.uvMax.x, w.uvMin.y}));
}

TEST_F(TextGeneratorTest, AnchorsPlaceTheBlockInTheRectangle) {
    const Rect rect{-100, -60, 200, 120};
    const float top = rect.yMax();
    const float lineHeight = LineHeight();
    // The rectangle is 120 units tall and has to hold this block, or the default truncation would
    // drop the second line.
    const float block = 2 * lineHeight; // two lines, spacing 1
    const float hi = Width(U"Hi");
    const float world = Width(U"World");
    // `firstTop` is the top of the first line, and the two x values are where each line begins.
    struct Case {
        TextAnchor anchor;
        float firstTop;
        float hiX;
        float worldX;
    };
    // Vertical anchors move the block as a whole, while horizontal ones align each line by its own
    // width. The rectangle is centred on the origin, so a middle block starts at block / 2 and a
    // centred "Hi" at -hi / 2.
    const Case cases[] = {
        {TextAnchor::UpperLeft, top, -100, -100},
        {TextAnchor::UpperCenter, top, -hi / 2, -world / 2},
        {TextAnchor::UpperRight, top, 100 - hi, 100 - world},
        {TextAnchor::MiddleLeft, block / 2, -100, -100},
        {TextAnchor::MiddleCenter, block / 2, -hi / 2, -world / 2},
        {TextAnchor::MiddleRight, block / 2, 100 - hi, 100 - world},
        {TextAnchor::LowerLeft, -60 + block, -100, -100},
        {TextAnchor::LowerCenter, -60 + block, -hi / 2, -world / 2},
        {TextAnchor::LowerRight, -60 + block, 100 - hi, 100 - world},
    };
    for (const Case& c : cases) {
        generator.Populate("Hi\nWorld", Settings(rect, c.anchor));
        const auto& chars = generator.Characters();
        ASSERT_EQ(generator.LineCount(), 2);
        const int anchor = static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(generator.Lines()[0].topY, c.firstTop) << anchor;
        EXPECT_FLOAT_EQ(generator.Lines()[1].topY, c.firstTop - lineHeight) << anchor;
        EXPECT_FLOAT_EQ(chars[0].cursorPos.x, c.hiX) << anchor;
        // Character 3 is the W, because "Hi" and its line feed take indices 0 to 2.
        EXPECT_FLOAT_EQ(chars[3].cursorPos.x, c.worldX) << anchor;
        // A cursor's y is the top of its line, not the baseline.
        EXPECT_FLOAT_EQ(chars[3].cursorPos.y, c.firstTop - lineHeight) << anchor;
        // The capital H sits on the first baseline.
        EXPECT_FLOAT_EQ(Corner(0, 3).y, c.firstTop - Ascent()) << anchor;
    }
}

TEST_F(TextGeneratorTest, WrapsAtSpacesInsideLongWordsAndBetweenIdeographs) {
    const float twoWords = Width(U"aaa aaa");
    // `starts` lists the first character index of each line when wrapping within `width`.
    struct Case {
        const char* text;
        float width;
        std::vector<int> starts;
    };
    // Losing half a unit from the exact width pushes the second word down, so the starts go from
    // 0, 8 to 0, 4, 8. A word wider than the line is split between characters, and the ideographs
    // break without a space. Keeping one character per line even at width 0 means that every line
    // makes progress.
    const Case cases[] = {
        {"aaa aaa aaa", twoWords, {0, 8}}, // "aaa aaa" fits exactly
        {"aaa aaa aaa", twoWords - 0.5f, {0, 4, 8}},
        {"aaa   bbb", Width(U"aaa b"), {0, 6}}, // the run of spaces hangs on the first line
        {"abcdefgh", Width(U"abc"), {0, 3, 6}},
        {"ab\ncd ef", Width(U"cd e"), {0, 3, 6}},
        {"\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B", Width(U"\u4E00\u4E8C"), {0, 2}},
        {"abc", 0, {0, 1, 2}}, // every line keeps at least one character
    };
    for (const Case& c : cases) {
        // The rectangle is 1000 units tall, so no line is lost to truncation and the starts
        // reflect wrapping alone.
        auto settings = Settings({0, -1000, c.width, 1000});
        generator.Populate(c.text, settings);
        EXPECT_EQ(LineStarts(), c.starts) << c.text << " in " << c.width;
        settings.horizontalOverflow = HorizontalWrapMode::Overflow;
        generator.Populate(c.text, settings);
        // Without wrapping, only line feeds begin new lines. Counting bytes is enough, because no
        // byte of a multi-byte UTF-8 character equals '\n'.
        EXPECT_EQ(generator.LineCount(), static_cast<int>(std::count(c.text, c.text + strlen(c.text), '\n')) + 1);
    }
}

TEST_F(TextGeneratorTest, HangingSpaceDoesNotShiftARightAlignedLine) {
    // One b too narrow for the whole text, so the second word wraps and the space at index 3 stays
    // at the end of the first line.
    const Rect rect{0, -1000, Width(U"aaa bb"), 1000};
    generator.Populate("aaa bbb", Settings(rect, TextAnchor::UpperRight));
    ASSERT_EQ(LineStarts(), (std::vector<int>{0, 4}));
    const auto& chars = generator.Characters();
    // The last visible a touches the right edge. If the trailing space counted towards the line's
    // width, the word would sit one space advance further left.
    EXPECT_FLOAT_EQ(chars[2].cursorPos.x + chars[2].charWidth, rect.xMax());
    EXPECT_FLOAT_EQ(chars[3].cursorPos.x, rect.xMax()); // the space itself lies past the edge
    EXPECT_FLOAT_EQ(chars[6].cursorPos.x + chars[6].charWidth, rect.xMax());
}

TEST_F(TextGeneratorTest, TruncationKeepsOnlyLinesThatFit) {
    const float lineHeight = LineHeight();
    // Two lines fit with one unit to spare, which is too little for the third.
    auto settings = Settings({0, 0, 500, 2 * lineHeight + 1});
    generator.Populate("a\nb\nc", settings);
    EXPECT_EQ(generator.VertexCount(), 4 * 4); // "a\n" and "b\n"
    EXPECT_EQ(generator.LineCount(), 2);
    // The caret ends after the last kept character.
    EXPECT_FLOAT_EQ(generator.Characters().back().cursorPos.y, generator.Lines()[1].topY);

    settings.verticalOverflow = VerticalWrapMode::Overflow;
    generator.Populate("a\nb\nc", settings);
    EXPECT_EQ(generator.VertexCount(), 5 * 4);

    settings.verticalOverflow = VerticalWrapMode::Truncate;
    // Now not even the first line fits. No quads remain, but one line and one caret entry do, so
    // code that reads the first line or the last character still finds one.
    settings.rect.height = lineHeight - 1;
    generator.Populate("a\nb\nc", settings);
    EXPECT_EQ(generator.VertexCount(), 0);
    EXPECT_EQ(generator.LineCount(), 1);
    EXPECT_EQ(generator.Characters().size(), 1u);
}

TEST_F(TextGeneratorTest, EmptyTextHasOneLineAndACaretAtTheAnchor) {
    const Rect rect{-100, -50, 200, 100};
    generator.Populate("", Settings(rect, TextAnchor::MiddleCenter));
    EXPECT_EQ(generator.VertexCount(), 0);
    ASSERT_EQ(generator.LineCount(), 1);
    ASSERT_EQ(generator.Characters().size(), 1u);
    // The rectangle is centred on the origin, so an empty line has its caret at x = 0 and its top
    // half a line height above the centre.
    EXPECT_FLOAT_EQ(generator.Characters()[0].cursorPos.x, 0);
    EXPECT_FLOAT_EQ(generator.Lines()[0].topY, LineHeight() / 2);

    // After a final line feed the caret waits at the start of the new, empty line.
    generator.Populate("ab\n", Settings(rect, TextAnchor::UpperLeft));
    ASSERT_EQ(generator.LineCount(), 2);
    // Index 3 is one past the last character: the new line exists although no character belongs to
    // it.
    EXPECT_EQ(generator.Lines()[1].startCharIdx, 3);
    EXPECT_EQ(generator.Characters().back().cursorPos, (Vector2{-100, 50 - LineHeight()}));
}

TEST_F(TextGeneratorTest, MalformedUtf8LaysOutAsReplacementCharacters) {
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape before it.
    generator.Populate("a\xFF"
                       "b\xE2\x82",
                       Settings(WIDE));
    // A copy is needed, since the next Populate replaces the generator's vertices and the
    // comparison would otherwise be with itself.
    const std::vector<UIVertex> malformed = generator.Verts();
    generator.Populate("a\xEF\xBF\xBD"
                       "b\xEF\xBF\xBD",
                       Settings(WIDE));
    EXPECT_EQ(malformed, generator.Verts());
    // Four characters of four vertices: the lone bad byte and the cut-off sequence each become one
    // replacement character, so the two leftover bytes at the end do not count separately.
    EXPECT_EQ(malformed.size(), 16u);
}

TEST_F(TextGeneratorTest, PreferredSizeAndLineSpacing) {
    auto settings = Settings({0, 0, Width(U"World"), 10});
    settings.lineSpacing = 1.5f;
    const float lineHeight = LineHeight();
    // Preferred width ignores the rectangle, even with wrapping on: it is the widest stretch
    // between line feeds, here "Hi World".
    EXPECT_FLOAT_EQ(generator.GetPreferredWidth("Hi World\nab", settings), Width(U"Hi World"));
    // Wrapped into "Hi ", "World", "ab": three lines, the last one a plain line height tall.
    EXPECT_FLOAT_EQ(generator.GetPreferredHeight("Hi World\nab", settings), lineHeight + 2 * 1.5f * lineHeight);
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_FLOAT_EQ(generator.GetPreferredHeight("Hi World\nab", settings), lineHeight + 1.5f * lineHeight);

    // The rectangle is only 10 units tall, so vertical overflow is needed to keep both lines.
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    generator.Populate("a\nb", settings);
    EXPECT_FLOAT_EQ(generator.Lines()[0].topY - generator.Lines()[1].topY, 1.5f * lineHeight);
    // Spacing changes the distance between lines but not the height that a line reports.
    EXPECT_FLOAT_EQ(generator.Lines()[1].height, lineHeight);
}

TEST_F(TextGeneratorTest, ColourReachesEveryVertexAndNullFontMeansDefault) {
    auto settings = Settings(WIDE);
    settings.font = nullptr;
    settings.color = {10, 20, 30, 40};
    generator.Populate("x y\nz", settings);
    // Five characters with four vertices each; the space and the line feed have quads too and must
    // carry the colour.
    ASSERT_EQ(generator.VertexCount(), 20);
    for (const UIVertex& v : generator.Verts()) EXPECT_EQ(v.color, settings.color);
    EXPECT_FLOAT_EQ(generator.Characters()[1].cursorPos.x - generator.Characters()[0].cursorPos.x, Advance(U'x'));
}

TEST_F(TextGeneratorTest, OverlongTextIsCutWithAWarning) {
    // Has to exist before Populate runs in order to catch its warning.
    LogCapture log;
    auto settings = Settings(WIDE);
    // Both overflow modes are on so that the rectangle removes nothing, and a smaller vertex count
    // can come only from the character limit.
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    generator.Populate(std::string(TextGenerator::MAX_CHARACTERS + 100, 'x'), settings);
    EXPECT_EQ(generator.VertexCount(), 4 * static_cast<int>(TextGenerator::MAX_CHARACTERS));
    EXPECT_TRUE(log.Contains("too long to lay out"));
}

TEST_F(TextGeneratorTest, QuadsFeedTheMeshInStreamOrder) {
    generator.Populate("ab\nc", Settings(WIDE));
    VertexHelper helper;
    generator.AddQuadsTo(helper);
    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);
    // Each of the four characters, line feed included, becomes two triangles of three vertices, so
    // quad q starts at stream index 6q.
    ASSERT_EQ(stream.size(), 6u * 4);
    for (size_t q = 0; q < 4; ++q) {
        const UIVertex* s = &stream[6 * q];
        EXPECT_EQ(s[0].position, Corner(static_cast<int>(q), 0)); // top-left
        EXPECT_EQ(s[1].position, Corner(static_cast<int>(q), 1)); // top-right
        EXPECT_EQ(s[4].position, Corner(static_cast<int>(q), 3)); // bottom-left
        // Equality is allowed because the line feed's quad, at q = 2, is a single point.
        EXPECT_LE(s[0].position.x, s[1].position.x);
        EXPECT_GE(s[0].position.y, s[4].position.y);
    }
}

} // namespace
} // namespace skiff::engine
