// The skiff executable of this build tree, run through the shell.
#include "support/SkiffProcess.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace skiff::test {

SkiffOutcome RunSkiff(const std::string& arguments, bool withErrors) {
    std::string command =
        std::string(SKIFF_BINARY_DIR) + "/app/skiff " + arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    SkiffOutcome outcome{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    std::array<char, 4096> buffer{};
    while (size_t read = fread(buffer.data(), 1, buffer.size(), pipe)) outcome.output.append(buffer.data(), read);
    int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

} // namespace skiff::test
