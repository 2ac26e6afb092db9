// The one check every outside name passes before it becomes a path under a folder of ours.
#include "engine/io/SafePath.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace skiff::engine {

namespace {

bool IsDrivePrefix(std::string_view segment) {
    // "C:" or "C:name" would be read as a drive on some platforms; no name of ours looks like that.
    return segment.size() >= 2 && segment[1] == ':' &&
           ((segment[0] >= 'A' && segment[0] <= 'Z') || (segment[0] >= 'a' && segment[0] <= 'z'));
}

// True when some byte of the name may be a control character, DEL, a backslash or a "/": eight bytes
// are tested at once, and a word that may hold one sends the name to the exact check.
bool MayHoldSpecialBytes(std::string_view name) {
    constexpr uint64_t ONES = 0x0101'0101'0101'0101ull;
    constexpr uint64_t HIGHS = 0x8080'8080'8080'8080ull;
    auto equal = [](uint64_t word, unsigned char byte) {
        uint64_t x = word ^ (ONES * byte);
        return (x - ONES) & ~x & HIGHS;
    };
    auto special = [&](size_t at) {
        uint64_t word;
        std::memcpy(&word, name.data() + at, 8);
        uint64_t below = (word - ONES * 0x20) & ~word & HIGHS; // a byte under 0x20
        return (below | equal(word, 0x7f) | equal(word, '\\') | equal(word, '/')) != 0;
    };
    size_t at = 0;
    if (name.size() >= 8) {
        for (; at + 8 <= name.size(); at += 8)
            if (special(at)) return true;
        // The last bytes as one word that overlaps the one before, rather than one at a time.
        return at != name.size() && special(name.size() - 8);
    }
    for (; at < name.size(); ++at) {
        auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x20 || byte == 0x7f || byte == '\\' || byte == '/') return true;
    }
    return false;
}

} // namespace

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.size() > MAX_SAFE_NAME_LENGTH) return false;
    if (IsDrivePrefix(name)) return false;
    // The common name: one segment of plain bytes.
    if (!MayHoldSpecialBytes(name)) return name != "." && name != "..";
    // One pass: every byte is looked at once, and each segment is checked as its "/" is reached (version
    // lists send hundreds of thousands of names through here).
    size_t segmentStart = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            char c = name[i];
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f || c == '\\') return false;
            if (c != '/') continue;
        }
        std::string_view segment = name.substr(segmentStart, i - segmentStart);
        if (segment.empty() || segment == "." || segment == "..") return false;
        segmentStart = i + 1;
    }
    return true;
}

Result<std::filesystem::path> JoinSafePath(const std::filesystem::path& root, std::string_view name) {
    if (!IsSafeRelativePath(name)) return MakeError("unsafe name '" + std::string(name) + "' refused");
    return root / std::filesystem::path(std::string(name));
}

} // namespace skiff::engine
