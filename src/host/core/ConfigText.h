#pragma once
// The line rules of the remote configuration text ("config.txt"): key "@" value lines, white space trimmed
// at the ends, every space removed, and the text forms of numbers and truth values that the store reads
// and writes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skiff::host {

// White space at both ends of a line: ASCII tab, line feed, vertical tab, form feed, carriage return and
// space, and the Unicode white-space characters (no-break space, the typographic spaces, the line and
// paragraph separators, ideographic space) when they are correctly encoded in UTF-8. Bytes of invalid
// UTF-8 are never white space.
std::string_view TrimWhiteSpace(std::string_view line);

// Calls store(key, value) for one line of configuration text, or nothing when the line holds no "@".
// The views passed to store live only for the call. Only the first two "@"-separated pieces count.
template <typename Store>
void ParseConfigLine(std::string_view line, std::string& keyScratch, std::string& valueScratch, Store&& store);

// A decimal integer with an optional sign and ASCII white space around it; nullopt when the text is not
// exactly that or the number does not fit 32 bits.
std::optional<int32_t> ParseConfigInt(std::string_view text);

// A decimal number ("1", "-2.5", ".5", "3.", "1e-3") with an optional sign and ASCII white space around it;
// nullopt otherwise. Beyond the float range it reads as infinity; beyond the double range as unparsable.
std::optional<float> ParseConfigFloat(std::string_view text);

// The general text form of a number: the shortest digits that read back as the same double, in plain
// notation for decimal exponents from -4 to 14 and as "1.5E+20" / "1E-05" otherwise; 3.0 gives "3". Infinities
// and not-a-number give "Infinity", "-Infinity" and "NaN".
std::string FormatConfigNumber(double value);

// ---- Template definition ----

namespace detail {

// The piece with every space (code 32) removed; the scratch holds the copy only when there was a space.
inline std::string_view WithoutSpaces(std::string_view piece, std::string& scratch) {
    size_t space = piece.find(' ');
    if (space == std::string_view::npos) return piece;
    scratch.clear();
    size_t start = 0;
    // Copies the runs between spaces whole rather than byte by byte.
    while (space != std::string_view::npos) {
        scratch.append(piece.substr(start, space - start));
        start = space + 1;
        space = piece.find(' ', start);
    }
    scratch.append(piece.substr(start));
    return scratch;
}

} // namespace detail

template <typename Store>
void ParseConfigLine(std::string_view line, std::string& keyScratch, std::string& valueScratch, Store&& store) {
    // Removing spaces and cutting at "@" commute ("@" is not a space), so each piece is cleaned on its
    // own and the common line without spaces is never copied.
    std::string_view trimmed = TrimWhiteSpace(line);
    size_t at = trimmed.find('@');
    if (at == std::string_view::npos) return;
    std::string_view rest = trimmed.substr(at + 1);
    std::string_view value = rest.substr(0, rest.find('@'));
    store(detail::WithoutSpaces(trimmed.substr(0, at), keyScratch), detail::WithoutSpaces(value, valueScratch));
}

} // namespace skiff::host
