#pragma once
// A virtual X server (Debian's Xvfb) of the test's own, on a display number the server picks itself, so
// tests running side by side never share one. Stopped when the object goes.

#include <string>
#include <sys/types.h>

namespace skiff::test {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return mDisplay; }
    // Points DISPLAY (and SDL's video driver) at this server for the process and its children; false
    // when there is no server.
    bool Use() const;

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

} // namespace skiff::test
