// UTF-8 decoding of outside text: valid forms, and U+FFFD for every malformed part without losing the
// characters around it.
#include "engine/ui/Utf8.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Stands for the one code point expected for each malformed part, so the expected lists below show
// at a glance how many replacements each input yields.
constexpr char32_t R = REPLACEMENT_CHARACTER;

TEST(Utf8, DecodesValidAndReplacesMalformedSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string expected;
    };
    // Two literals are split because a hex escape takes every hex digit after it: "\x80b" would be
    // one escape, not byte 80 and a letter. E2 82 begins a valid form, so the pair yields one R;
    // in E0 80 AF the 80 can't follow E0, so each byte yields its own.
    const Case cases[] = {
        {"ascii", "Ab\n", U"Ab\n"},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80", {0xE9, 0x4E00, 0x1F600}},
        {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"embedded zero", std::string("a\0b", 3), {U'a', 0, U'b'}},
        {"stray continuation",
         "a\x80"
         "b",
         {U'a', R, U'b'}},
        {"truncated then ascii",
         "\xE2\x82"
         "a",
         {R, U'a'}},
        {"truncated at end", "x\xF0\x9F\x98", {U'x', R}},
        {"overlong two-byte", "\xC0\xAF", {R, R}},
        {"overlong three-byte", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead bytes", "\xFE\xFF", {R, R}},
        {"lead byte interrupted by a lead", "\xC3\xC3\xA9", {R, 0xE9}},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.name;
}

} // namespace
} // namespace skiff::engine
