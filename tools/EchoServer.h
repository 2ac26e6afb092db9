#pragma once
// A small game server on 127.0.0.1 that speaks the connection's frame format: it echoes every frame it
// receives and can act out the behaviours the demo and the tests lean on (greet on connect, split each
// reply across several writes, close after N frames). It runs on its own I/O thread.

#include "engine/base/Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace asio {
class io_context;
}

namespace skiff::tools {

struct EchoServerOptions {
    int port = 0;       // 0 picks a free port
    std::string greet;  // sent as one frame on every new connection; empty sends none
    bool split = false; // each reply leaves in three writes a little apart (inside the length prefix too)
    int closeAfter = 0; // closes a connection after echoing this many frames; 0 never
};

class EchoServer {
public:
    explicit EchoServer(EchoServerOptions options = {});
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    // Listens and starts serving; fails with the reason when the port cannot be taken.
    engine::Result<void> Start();
    void Stop();
    int Port() const { return mPort; }

    size_t Connections() const { return mConnections; }
    size_t FramesEchoed() const { return mFramesEchoed; }

private:
    struct Session;
    struct Listener;
    void Accept();

    EchoServerOptions mOptions;
    std::unique_ptr<asio::io_context> mIo;
    std::unique_ptr<Listener> mListener;
    std::thread mThread;
    int mPort = 0;
    std::atomic<size_t> mConnections{0};
    std::atomic<size_t> mFramesEchoed{0};
};

} // namespace skiff::tools
