// The skiff executable of this build tree, run through the shell.
#include "support/SkiffProcess.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace skiff::test {

// Runs the built executable and gathers its output and exit status in two ways. RunSkiff hands a
// command line to the shell and reads until the output ends, with no limit. RunSkiffBounded forks
// and executes the program directly, then alternates between reading its output and checking its
// age and memory, which it gets from ResidentBytes.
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

namespace {

// The resident set of a process in bytes (VmRSS of its status file); 0 when it cannot be read.
size_t ResidentBytes(pid_t pid) {
    // The figure is in kB: "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152, as stoull skips the
    // blanks and stops at the unit.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

} // namespace

BoundedOutcome RunSkiffBounded(const std::vector<std::string>& arguments, SkiffLimits limits) {
    BoundedOutcome result{{-1, {}}, {}, 0};
    int output[2];
    if (pipe(output) != 0) return result;
    std::string program = std::string(SKIFF_BINARY_DIR) + "/app/skiff";
    std::vector<char*> argv{program.data()};
    // argv points into these strings, so they must stay alive and unchanged until execv.
    std::vector<std::string> copies(arguments);
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(output[0]);
        close(output[1]);
        return result;
    }
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        close(output[0]);
        close(output[1]);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit leaves the test process's exit handlers and stdio
        // buffers, copied by fork, alone.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output.
    close(output[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limits.seconds);
    std::array<char, 4096> buffer{};
    bool open = true;
    while (open) {
        pollfd ready{output[0], POLLIN, 0};
        // Waits at most 50 ms, so a silent child still has its limits checked about twenty times a
        // second.
        if (poll(&ready, 1, 50) > 0) {
            ssize_t read = ::read(output[0], buffer.data(), buffer.size());
            if (read > 0)
                result.outcome.output.append(buffer.data(), static_cast<size_t>(read));
            else
                open = false;
        }
        // Memory is sampled once per pass, so a short spike between two samples goes unseen.
        size_t resident = ResidentBytes(child);
        if (resident > result.peakResident) result.peakResident = resident;
        if (resident > limits.maxResidentBytes) result.exceeded = "memory";
        // When both limits are passed in the same pass, "time" replaces "memory".
        if (std::chrono::steady_clock::now() > deadline) result.exceeded = "time";
        if (!result.exceeded.empty()) {
            kill(child, SIGKILL);
            break;
        }
    }
    close(output[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by SIGKILL did not exit normally, so its status is -1 and `exceeded` tells
    // why.
    result.outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace skiff::test
