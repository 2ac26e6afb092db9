#pragma once
// The running test program started again as a child process, for tests that kill a real process part
// way through its work: the child finds its task in an environment variable and runs it instead of the
// tests. The child is killed and reaped when the handle goes, whatever the test did.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace skiff::test {

class ChildProcess {
public:
    // Starts this program with `variable`=`value` added to the environment and `arguments` after the
    // program name (a gtest filter, usually). Check Started().
    static ChildProcess StartSelf(const std::string& variable, const std::string& value,
                                  const std::vector<std::string>& arguments);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return mPid > 0; }
    // Waits up to `limit` for the child to end; its wait status, or empty while it still runs.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // Sends SIGKILL and reaps the child; its wait status.
    int Kill();

private:
    explicit ChildProcess(pid_t pid) : mPid(pid) {}
    pid_t mPid = -1;
    std::optional<int> mStatus;
};

} // namespace skiff::test
