#pragma once
// Runs the built skiff executable as a user runs it and collects what it printed and its exit status.

#include <string>

namespace skiff::test {

struct SkiffOutcome {
    int status; // the exit status, -1 when it did not exit normally
    std::string output;
};

// `arguments` go to the executable as a shell would split them; with `withErrors` standard error is
// collected with standard output, otherwise it is dropped.
SkiffOutcome RunSkiff(const std::string& arguments, bool withErrors = true);

} // namespace skiff::test
