#pragma once
// Log lines of the boot: ordinary lines follow GameConst::LogState (through Util::Log), warnings and
// errors are always written. Names from outside are shortened before they go into a line, so a hostile
// list cannot blow up the log.

#include "host/services/Util.h"

#include <string>
#include <string_view>

namespace skiff::host {

inline void BootLog(std::string_view text) { Util::Log(text); }
inline void BootWarning(std::string_view text) { Util::LogWarning(text); }
inline void BootError(std::string_view text) { Util::LogError(text); }

// The name as it goes into a log line: at most 256 bytes, then "...".
inline std::string LoggedName(std::string_view name) {
    constexpr size_t LIMIT = 256;
    if (name.size() <= LIMIT) return std::string(name);
    return std::string(name.substr(0, LIMIT)) + "...";
}

} // namespace skiff::host
