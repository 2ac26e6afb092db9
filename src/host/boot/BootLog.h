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

// Warnings of one kind that outside input can repeat without end (a list of a million unsafe names):
// the first few are written, the rest only counted, and one closing line says how many were left out.
class CappedWarnings {
public:
    static constexpr size_t WRITTEN = 10;

    explicit CappedWarnings(std::string summary) : mSummary(std::move(summary)) {}
    CappedWarnings(const CappedWarnings&) = delete;
    CappedWarnings& operator=(const CappedWarnings&) = delete;
    ~CappedWarnings() {
        if (mCount > WRITTEN)
            BootWarning(std::to_string(mCount - WRITTEN) + " more " + mSummary + " (" + std::to_string(mCount) +
                        " in all)");
    }

    void Warn(std::string_view text) {
        if (++mCount <= WRITTEN) BootWarning(text);
    }
    size_t Count() const { return mCount; }

private:
    std::string mSummary;
    size_t mCount = 0;
};

} // namespace skiff::host
