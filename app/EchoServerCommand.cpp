// The echo server command: options, the listening line scripts read the port from, and the exit codes
// (0 stopped by a signal, 1 the port cannot be taken, 2 bad usage).
#include "EchoServerCommand.h"

#include "tools/EchoServer.h"

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>

namespace skiff::app {

namespace {

// Turns the argument list into server options, starts the echo server, and then waits on the
// calling thread until a signal asks it to stop. The options are checked in full before the server
// is built, so a bad argument leaves no port taken. The signal handler and the waiting loop share
// one flag, and the loop does the actual stopping.
constexpr const char* USAGE =
    "usage: skiff echo-server [--port N] [--greet TEXT] [--split] [--close-after N]\n"
    "  a game server on 127.0.0.1 that echoes every frame (2-byte big-endian length, payload)\n"
    "  --port N         port to listen on (default 0: a free one; the port is printed)\n"
    "  --greet TEXT     send TEXT as one frame to every new connection\n"
    "  --split          send every reply in three writes, 20 ms apart\n"
    "  --close-after N  close a connection after echoing N frames\n";

// A handler may portably write only a few kinds of object, and volatile sig_atomic_t is one. The
// wait loop polls it every 100 ms, so a stop is noticed within about that time.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

// The whole text must be a number within low and high, both included. For --port, "80a" fails
// because parsing ends at the 'a', and "70000" parses but lies above 65535.
std::optional<int> Number(const std::string& text, int low, int high) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

int Usage(const char* problem) {
    std::fprintf(stderr, "skiff echo-server: %s\n%s", problem, USAGE);
    return 2;
}

} // namespace

int EchoServerCommand(const std::vector<std::string>& arguments) {
    tools::EchoServerOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        bool hasValue = i + 1 < arguments.size();
        if (argument == "--port" || argument == "--close-after" || argument == "--greet") {
            if (!hasValue) return Usage((argument + " needs a value").c_str());
            const std::string& value = arguments[++i];
            if (argument == "--greet") {
                // 65535 is the largest length that the frame's two-byte prefix can carry.
                if (value.empty() || value.size() > 65535) return Usage("--greet needs a text of 1 to 65535 bytes");
                options.greet = value;
            } else if (argument == "--port") {
                auto port = Number(value, 0, 65535);
                if (!port) return Usage("--port needs a port number from 0 to 65535 (0 picks a free one)");
                options.port = *port;
            } else {
                auto count = Number(value, 1, 1 << 30);
                if (!count) return Usage("--close-after needs a number of frames above 0");
                options.closeAfter = *count;
            }
        } else if (argument == "--split") {
            options.split = true;
        } else if (argument == "--help" || argument == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else {
            return Usage(("unknown argument '" + argument + "'").c_str());
        }
    }
    tools::EchoServer server(options);
    auto started = server.Start();
    if (!started.Ok()) {
        std::fprintf(stderr, "skiff echo-server: %s\n", started.ErrorText().c_str());
        return 1;
    }
    // The handlers are in place before the port is printed, so a script may send its signal as
    // soon as it has read the line.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Scripts and the demo read the port from this line.
    std::printf("echo-server listening on 127.0.0.1:%d\n", server.Port());
    // Output to a pipe is held in blocks, so without the flush a waiting script would not see the
    // port.
    std::fflush(stdout);
    while (gStop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    std::printf("stopped after %zu connections and %zu frames\n", server.Connections(), server.FramesEchoed());
    return 0;
}

} // namespace skiff::app
