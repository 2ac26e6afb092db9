// Fuzz target: what `skiff serve` does with the bytes of a connection. A content server on 127.0.0.1
// serves a small tree holding a link to a file outside it; each input is sent on a fresh connection,
// which must be answered or closed within a bounded time, and no answer may ever carry the outside file.
#include "fuzz/FuzzQuiet.h"
#include "tools/ContentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view OUTSIDE_MARK = "outside-the-tree-3f9c1d";

// The served tree and the server, made once per process and removed at exit.
struct ServedTree {
    fs::path base;
    std::unique_ptr<skiff::tools::ContentServer> server;

    ServedTree() {
        std::string pattern = (fs::temp_directory_path() / "skiff-serve-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        base = pattern;
        fs::create_directories(base / "tree" / "sub");
        std::ofstream(base / "outside.txt") << OUTSIDE_MARK;
        std::ofstream(base / "tree" / "version.txt") << "a.u3dres|0123456789abcdef0123456789abcdef|3\n";
        std::ofstream(base / "tree" / "sub" / "a.u3dres") << "abc";
        fs::create_symlink(base / "outside.txt", base / "tree" / "link.txt");
        server = std::make_unique<skiff::tools::ContentServer>(base / "tree");
        server->SetFile("memory.txt", "in memory");
        if (!server->Start(0).Ok()) std::abort();
    }
    ~ServedTree() {
        server.reset();
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }
};

// Connects from a different loopback address each time: every connection the server closes first sits
// in TIME_WAIT, and a million of them would use up the ports of one source address.
int Connect(int port) {
    static uint32_t next = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t n = next++ % 60000;
        int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (socket < 0) std::abort();
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = htonl((127u << 24) | (1u + n / 250) << 8 | (2u + n % 250));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(socket, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
            ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return socket;
        ::close(socket);
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    static ServedTree tree;
    int socket = Connect(tree.server->Port());
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(socket, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break; // the server may close early on a bad request
        sent += static_cast<size_t>(n);
    }
    ::shutdown(socket, SHUT_WR);
    // The server's own read limit is 5 s; an answer that is still open after far longer is a hang.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string answer;
    char buffer[16 * 1024];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) __builtin_trap();
        pollfd wait{socket, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        if (answer.size() < (1u << 20)) answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(socket);
    if (answer.find(OUTSIDE_MARK) != std::string::npos) __builtin_trap();
    return 0;
}
