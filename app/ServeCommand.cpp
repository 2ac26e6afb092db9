// The content server command.
#include "ServeCommand.h"

#include "tools/ContentServer.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace skiff::app {

namespace {

// Written by the signal handler and polled by the wait loop in ServeCommand. A volatile
// sig_atomic_t is a type a handler may assign to, so the handler does nothing more than that.
volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

} // namespace

int ServeCommand(const std::vector<std::string>& arguments) {
    std::string folder;
    int port = 8080;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // A trailing "--port" without a value fails this test and, starting with '-', ends in the
        // usage branch.
        if (arguments[i] == "--port" && i + 1 < arguments.size()) {
            const std::string& text = arguments[++i];
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
            // from_chars stops at the first character that does not fit, so "80x" parses as 80;
            // comparing end with the end of the text rejects it.
            if (error != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
                std::fprintf(stderr, "skiff serve: --port needs a port number (0 picks a free one)\n");
                return 2;
            }
        } else if (folder.empty() && !arguments[i].empty() && arguments[i][0] != '-') {
            folder = arguments[i];
        } else {
            std::fprintf(stderr, "usage: skiff serve DIR [--port N]\n");
            return 2;
        }
    }
    if (folder.empty() || !std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "skiff serve: '%s' is not a folder\nusage: skiff serve DIR [--port N]\n", folder.c_str());
        return 2;
    }
    tools::ContentServer server(folder);
    auto started = server.Start(port);
    if (!started.Ok()) {
        std::fprintf(stderr, "skiff serve: %s\n", started.ErrorText().c_str());
        return 1;
    }
    // Installed once the server has started; until then Ctrl-C keeps its default action and ends
    // the process.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::printf("serving %s at %s (Ctrl-C stops)\n", folder.c_str(), server.BaseUrl().c_str());
    // Output to a pipe is usually block-buffered, so without the flush a reader would not see the
    // address while the loop waits.
    std::fflush(stdout);
    while (gStop == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.Stop();
    std::printf("stopped after %zu requests\n", server.TotalRequests());
    return 0;
}

} // namespace skiff::app
