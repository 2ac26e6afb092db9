// Reading the map text of the path searches, checked before anything is built from it.
#include "host/pathfinding/MapText.h"

#include <charconv>
#include <string>

namespace skiff::host {

namespace {

// Turns a map text into grid sizes, per-cell flags and lists of walkable and blocked cells.
// ParseMapText reads the header, then goes over the body twice: the first pass only counts lines
// and values against the header's sizes, and the second fills the cells. The second pass has no
// bounds checks of its own and relies on the first having succeeded.
std::string_view Trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign and surrounding white space, as the header's fields are written.
std::optional<int64_t> ParseInteger(std::string_view text) {
    text = Trimmed(text);
    // std::from_chars reads a minus sign but not a plus, so the plus is dropped by hand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the end of the text refuses trailing characters: "12x" stops at the x and fails. A
    // number too large for 64 bits fails through error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Shown(std::string_view text) {
    constexpr size_t LIMIT = 40;
    std::string shown(text.substr(0, LIMIT));
    // Control characters would garble the error message, for example the carriage return of a
    // header with Windows line ends.
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    return text.size() > LIMIT ? shown + "..." : shown;
}

} // namespace

engine::Result<MapText> ParseMapText(std::string_view text) {
    size_t headerEnd = text.find('\n');
    // Without a line feed headerEnd is npos, and the whole text is the header.
    std::string_view header = text.substr(0, headerEnd);
    size_t comma = header.find(',');
    std::optional<int64_t> sizeX = ParseInteger(header.substr(0, comma));
    std::optional<int64_t> sizeY;
    if (comma != std::string_view::npos) {
        std::string_view rest = header.substr(comma + 1);
        // Stops at a second comma, so "3,4,7" gives the sizes 3 and 4.
        sizeY = ParseInteger(rest.substr(0, rest.find(',')));
    }
    if (!sizeX || !sizeY)
        return engine::MakeError("map header '" + Shown(header) + "' is not two integers \"SizeX,SizeY\"");
    // Checked on the full 64-bit values, before they are narrowed to 32 bits below.
    if (auto problem = engine::pathgrid::PathGrid::SizeProblem(*sizeX, *sizeY))
        return engine::MakeError("map header '" + Shown(header) + "': " + *problem);

    MapText map;
    map.sizeX = static_cast<int32_t>(*sizeX);
    map.sizeY = static_cast<int32_t>(*sizeY);
    // Count the lines and values first, so that a text that fails allocates nothing for its cells.
    if (headerEnd != std::string_view::npos) {
        int64_t lines = 0;
        size_t start = headerEnd + 1;
        while (true) {
            ++lines;
            size_t end = text.find('\n', start);
            // With the header "2,2", two body lines that both end in a line feed count as three,
            // the last one empty, and the text is refused.
            if (lines > map.sizeX)
                return engine::MakeError("map has more than " + std::to_string(map.sizeX) +
                                         " lines after its header (SizeX), a final line feed included");
            std::string_view line =
                text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            int64_t values = 1;
            // A line holds one value more than it has commas, so an empty line counts as one
            // value.
            for (char c : line) values += c == ',';
            if (values > map.sizeY)
                return engine::MakeError("map line " + std::to_string(lines) + " has " + std::to_string(values) +
                                         " values, more than " + std::to_string(map.sizeY) + " (SizeY)");
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    size_t cells = static_cast<size_t>(map.sizeX) * static_cast<size_t>(map.sizeY);
    map.listed.assign(cells, 0);
    map.walkable.assign(cells, 0);
    // A text with only a header is valid: its cells all stay unlisted.
    if (headerEnd == std::string_view::npos) return map;
    int32_t x = 0;
    size_t start = headerEnd + 1;
    while (true) {
        size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        int32_t y = 0;
        size_t valueStart = 0;
        while (true) {
            size_t valueEnd = line.find(',', valueStart);
            std::string_view value = line.substr(
                valueStart, valueEnd == std::string_view::npos ? std::string_view::npos : valueEnd - valueStart);
            // The index is in range because the counting pass bounded both x and y. On a 3 by 4
            // grid, cell (1, 2) is at 1 * 4 + 2 = 6.
            size_t index = map.CellIndex(x, y);
            // A short line leaves its remaining cells unlisted, while an empty line still lists
            // its cell at Y = 0, as blocked.
            map.listed[index] = 1;
            if (value == "1") {
                map.walkable[index] = 1;
                map.walkableCells.push_back({x, y});
            } else {
                map.blockedCells.push_back({x, y});
            }
            if (valueEnd == std::string_view::npos) break;
            valueStart = valueEnd + 1;
            ++y;
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
        ++x;
    }
    return map;
}

} // namespace skiff::host
