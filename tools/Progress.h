#pragma once
// Progress lines of the content tools on long runs: at most one line a second, so short runs print none
// and long ones show they are alive.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace skiff::tools {

class Progress {
public:
    Progress(std::ostream& out, std::string label, size_t total)
        : mOut(out), mLabel(std::move(label)), mTotal(total), mLast(std::chrono::steady_clock::now()) {}

    // `done` items of the total are finished.
    void Report(size_t done) {
        auto now = std::chrono::steady_clock::now();
        if (now - mLast < std::chrono::seconds(1)) return;
        mLast = now;
        mOut << mLabel << " " << done << "/" << mTotal << "\n" << std::flush;
    }

private:
    std::ostream& mOut;
    std::string mLabel;
    size_t mTotal;
    std::chrono::steady_clock::time_point mLast;
};

} // namespace skiff::tools
