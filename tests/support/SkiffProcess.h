#pragma once
// Runs the built skiff executable as a user runs it and collects what it printed and its exit status.

#include <cstddef>
#include <string>
#include <vector>

namespace skiff::test {

struct SkiffOutcome {
    int status; // the exit status, -1 when it did not exit normally
    std::string output;
};

// `arguments` go to the executable as a shell would split them; with `withErrors` standard error is
// collected with standard output, otherwise it is dropped.
SkiffOutcome RunSkiff(const std::string& arguments, bool withErrors = true);

// Limits for a run that could hang or grow without end: the child is killed when it runs longer or
// its resident memory grows larger.
struct SkiffLimits {
    double seconds;
    size_t maxResidentBytes;
};

struct BoundedOutcome {
    SkiffOutcome outcome;
    std::string exceeded;    // "time" or "memory" when the child was killed for it, else empty
    size_t peakResident = 0; // the largest resident size seen, in bytes
};

// As RunSkiff (standard error collected too), with the arguments given one by one (no shell).
BoundedOutcome RunSkiffBounded(const std::vector<std::string>& arguments, SkiffLimits limits);

} // namespace skiff::test
