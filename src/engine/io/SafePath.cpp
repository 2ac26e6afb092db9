// The one check every outside name passes before it becomes a path under a folder of ours.
#include "engine/io/SafePath.h"

#include <string>

namespace skiff::engine {

namespace {

constexpr size_t MAX_NAME_LENGTH = 1024;

bool IsDrivePrefix(std::string_view segment) {
    // "C:" or "C:name" would be read as a drive on some platforms; no name of ours looks like that.
    return segment.size() >= 2 && segment[1] == ':' &&
           ((segment[0] >= 'A' && segment[0] <= 'Z') || (segment[0] >= 'a' && segment[0] <= 'z'));
}

} // namespace

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME_LENGTH) return false;
    if (IsDrivePrefix(name)) return false;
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
