#pragma once
// Checks for names that come from outside (version lists, zip entries, bundle entries, URL paths) before
// they are joined to a folder, so that nothing outside that folder is ever read or written.

#include "engine/base/Result.h"

#include <filesystem>
#include <string_view>

namespace skiff::engine {

// True when `name` is a plain relative path of '/'-separated segments: not empty, not absolute, no
// empty, "." or ".." segment (so no leading, trailing or doubled '/'), no backslash, no drive prefix
// such as "C:", no NUL or other control character, and at most 1024 bytes.
bool IsSafeRelativePath(std::string_view name);

constexpr size_t MAX_SAFE_NAME_LENGTH = 1024;

// The same answer for a name its caller has already found to hold no control character, DEL, backslash or
// "/" (one segment of plain bytes): only the checks that need no look at every byte remain.
inline bool IsSafePlainName(std::string_view name) {
    if (name.empty() || name.size() > MAX_SAFE_NAME_LENGTH) return false;
    const bool drivePrefix = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !drivePrefix && name != "." && name != "..";
}

// `root` / `name` when the name is safe; otherwise an error naming it. The file system is not touched.
[[nodiscard]] Result<std::filesystem::path> JoinSafePath(const std::filesystem::path& root, std::string_view name);

} // namespace skiff::engine
