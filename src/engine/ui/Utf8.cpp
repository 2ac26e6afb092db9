// UTF-8 decoding with U+FFFD for each maximal malformed subsequence.
#include "engine/ui/Utf8.h"

#include <cstdint>

namespace skiff::engine {

char32_t NextCodepoint(std::string_view text, size_t& position) {
    const auto byteAt = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byteAt(position++);
    if (lead < 0x80) return lead;

    int continuationCount;
    char32_t codepoint;
    // The allowed range of the first continuation byte excludes overlong forms, surrogates and values
    // above U+10FFFF up front, so a bad sequence is caught at the byte that makes it bad.
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuationCount = 1;
        codepoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuationCount = 2;
        codepoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuationCount = 3;
        codepoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return REPLACEMENT_CHARACTER;
    }

    for (int i = 0; i < continuationCount; ++i) {
        if (position >= text.size()) return REPLACEMENT_CHARACTER;
        const uint8_t next = byteAt(position);
        if (next < low || next > high) return REPLACEMENT_CHARACTER;
        codepoint = (codepoint << 6) | (next & 0x3F);
        ++position;
        low = 0x80;
        high = 0xBF;
    }
    return codepoint;
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) result.push_back(NextCodepoint(text, position));
    return result;
}

} // namespace skiff::engine
