// Forking and executing the test program again for the kill tests.
#include "support/ChildProcess.h"

#include <csignal>
#include <filesystem>
#include <thread>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

// Launches a second copy of the running program with one extra environment variable, then waits
// for it or kills it. The wait status is kept once the child is reaped, and both Wait and Kill
// look at it first, so a pid the system may have reused is never signalled or waited for.
extern char** environ;

namespace skiff::test {

ChildProcess ChildProcess::StartSelf(const std::string& variable, const std::string& value,
                                     const std::vector<std::string>& arguments) {
    // The environment array points into this string, so it must live until execve.
    std::string assignment = variable + "=" + value;
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
    environment.push_back(assignment.data());
    environment.push_back(nullptr);
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv = {program.data()};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Everything the child needs is built before the fork: after it only async-signal-safe calls.
    pid_t child = fork();
    if (child == 0) {
        execve(program.c_str(), argv.data(), environment.data());
        // Reached only if execve fails; _exit skips the exit handlers and stdio buffers inherited
        // from the parent.
        _exit(127);
    }
    return ChildProcess(child);
}

// The source is left with pid -1, so its destructor doesn't kill the child that now belongs here.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : mPid(std::exchange(other.mPid, -1)), mStatus(std::move(other.mStatus)) {}

ChildProcess::~ChildProcess() {
    if (mPid > 0 && !mStatus) Kill();
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (mStatus || mPid <= 0) return mStatus;
    auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        if (waitpid(mPid, &status, WNOHANG) == mPid) {
            mStatus = status;
            return mStatus;
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int ChildProcess::Kill() {
    if (mStatus || mPid <= 0) return mStatus.value_or(-1);
    kill(mPid, SIGKILL);
    int status = 0;
    waitpid(mPid, &status, 0);
    mStatus = status;
    return status;
}

} // namespace skiff::test
