#pragma once
// UTF-8 decoding for text layout: every byte sequence decodes, malformed parts read as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace skiff::engine {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes the code point at text[position] and moves position past it. A malformed sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a value above U+10FFFF) yields
// U+FFFD and consumes only its longest valid-looking prefix, so the byte that broke it starts the next
// read. Requires position < text.size().
char32_t NextCodepoint(std::string_view text, size_t& position);

// The code points of text, decoded as NextCodepoint does.
std::u32string DecodeUtf8(std::string_view text);

} // namespace skiff::engine
