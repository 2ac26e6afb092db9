// Line trimming and number text of the configuration store.
#include "host/core/ConfigText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace skiff::host {

namespace {

// Trims configuration lines and converts values between text and numbers. Lines lose ASCII and
// Unicode white space, one character at a time from each end, while the number parsers strip ASCII
// white space only. Both parsers take the sign off first, then require the whole remaining text to
// fit, and answer nullopt otherwise. The formatter works the other way, from a double's shortest
// digits and exponent. The functions share no state.
bool IsAsciiWhiteSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The Unicode white space beyond ASCII, UTF-8 encoded: U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000.
size_t UnicodeWhiteSpaceLength(const unsigned char* p, size_t available) {
    // Tested before the three-byte length check, so that a text of just two bytes can still match.
    if (available >= 2 && p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
    if (available < 3) return 0;
    if (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) return 3;
    if (p[0] == 0xE2 && p[1] == 0x80 &&
        ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF))
        return 3;
    if (p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) return 3;
    if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return 3;
    return 0;
}

// Gives the byte length of the one white-space character at the front, or 0. The text must not be
// empty, as its first byte is read unchecked; the loops in TrimWhiteSpace see to that.
size_t LeadingWhiteSpace(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    if (IsAsciiWhiteSpace(p[0])) return 1;
    return p[0] >= 0x80 ? UnicodeWhiteSpaceLength(p, text.size()) : 0;
}

size_t TrailingWhiteSpace(std::string_view text) {
    auto p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    if (IsAsciiWhiteSpace(p[n - 1])) return 1;
    if (p[n - 1] < 0x80) return 0;
    if (n >= 2 && UnicodeWhiteSpaceLength(p + n - 2, 2) == 2) return 2;
    // The comparison with 3 matters: for the bytes C2 A0 80 the helper answers 2 for the leading
    // pair, which does not end the text.
    if (n >= 3 && UnicodeWhiteSpaceLength(p + n - 3, 3) == 3) return 3;
    return 0;
}

std::string_view TrimAscii(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsAsciiWhiteSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && IsAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::string_view TrimWhiteSpace(std::string_view line) {
    while (!line.empty()) {
        size_t n = LeadingWhiteSpace(line);
        if (n == 0) break;
        line.remove_prefix(n);
    }
    while (!line.empty()) {
        size_t n = TrailingWhiteSpace(line);
        if (n == 0) break;
        line.remove_suffix(n);
    }
    return line;
}

std::optional<int32_t> ParseConfigInt(std::string_view text) {
    text = TrimAscii(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulated as a magnitude, so the most negative 32-bit value parses too.
    constexpr int64_t LIMIT = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so the magnitude is at most 2147483648 before the next
        // multiplication and 64 bits never overflow, however long the text is.
        if (magnitude > LIMIT) return std::nullopt;
    }
    // "-2147483648" is accepted, "2147483648" is not.
    if (!negative && magnitude == LIMIT) return std::nullopt;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<float> ParseConfigFloat(std::string_view text) {
    text = TrimAscii(text);
    bool negative = false;
    // Taken off by hand because from_chars refuses a leading '+'. A second sign, as in "+-1", then
    // fails the shape check.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Check the shape first: from_chars would also take "inf", "nan" and hexadecimal-looking forms.
    size_t i = 0, mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass but "." does not.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        // Refuses an exponent mark without digits, such as "1e" or "1e+".
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Converting a double beyond float's range is undefined, so such values are answered here:
    // "1e39" gives infinity. A number too large even for a double, such as "1e999", has already
    // ended as nullopt above.
    if (value > std::numeric_limits<float>::max())
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    float result = static_cast<float>(value);
    return negative ? -result : result;
}

std::string FormatConfigNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    // The shortest round-trip digits, as d.ddde±x, then laid out in the general form.
    std::array<char, 64> buffer{};
    auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    std::string_view scientific(buffer.data(), static_cast<size_t>(end - buffer.data()));
    size_t ePosition = scientific.find('e');
    std::string_view mantissa = scientific.substr(0, ePosition);
    int exponent = 0;
    // Steps over a '+', which from_chars does not take, but leaves a '-' for it to read: "1.5e+20"
    // gives 20, "5e-01" gives -1.
    std::from_chars(scientific.data() + ePosition + 1 + (scientific[ePosition + 1] == '+' ? 1 : 0),
                    scientific.data() + scientific.size(), exponent);

    std::string sign;
    // With the sign set aside, digits[0] is a digit and padding zeros can go between the sign and
    // the digits.
    if (!mantissa.empty() && mantissa[0] == '-') {
        sign = "-";
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);

    std::string text = sign;
    // Exponents from -4 to 14 are written out in full; others get the E form with at least two
    // exponent digits, so 1e15 becomes "1E+15" and 0.00001 becomes "1E-05".
    if (exponent >= 15 || exponent < -4) {
        text += digits[0];
        if (digits.size() > 1) text += "." + digits.substr(1);
        text += exponent < 0 ? "E-" : "E+";
        int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        // For 0.00125 the digits are "125" and the exponent is -3, so two zeros follow the point.
        text += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        size_t integerDigits = static_cast<size_t>(exponent) + 1;
        // For 1500 the digits "15" are padded to four places. For 12.5 the digits "125" exceed the
        // two integer places, so the point goes after "12".
        if (digits.size() <= integerDigits) {
            text += digits + std::string(integerDigits - digits.size(), '0');
        } else {
            text += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
        }
    }
    return text;
}

} // namespace skiff::host
