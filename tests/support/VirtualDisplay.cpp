// Starting and stopping a private Xvfb.
#include "VirtualDisplay.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace skiff::test {

VirtualDisplay::VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither output stream is the test's, so a server left behind by a crashed test holds no pipe open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int spawned = posix_spawnp(&mPid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        mPid = -1;
        close(fds[0]);
        return;
    }
    // The server writes its display number once it listens; the limit is far above what it needs even
    // on a loaded machine.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        int ready = poll(&wait, 1, 1000);
        if (ready < 0) break;
        if (ready == 0) continue;
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (!number.empty()) mDisplay = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (mPid > 0) {
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
    }
}

bool VirtualDisplay::Use() const {
    if (mDisplay.empty()) return false;
    setenv("DISPLAY", mDisplay.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
}

} // namespace skiff::test
