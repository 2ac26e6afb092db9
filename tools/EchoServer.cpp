// The echo server's sessions on standalone Asio: one read at a time, the frames cut by the same
// reassembly code the client uses, replies queued and written one after another.
#include "tools/EchoServer.h"

#include "host/net/MessageFraming.h"

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <vector>

namespace skiff::tools {

// Accepts connections on loopback and sends the frames a client delivers back to it. Start binds
// the acceptor, queues the first accept and runs the io_context on one thread; Accept then re-arms
// itself and gives each connection a Session. A session's Read feeds bytes to the assembler,
// complete frames pass through Queue into pending, and Write drains pending. Session state is
// touched on that one thread alone, so it has no locks, and a session lives as long as a pending
// handler holds its shared pointer.
struct EchoServer::Listener {
    explicit Listener(asio::io_context& io) : acceptor(io) {}
    asio::ip::tcp::acceptor acceptor;
};

struct EchoServer::Session : std::enable_shared_from_this<EchoServer::Session> {
    Session(EchoServer& owner, asio::ip::tcp::socket connected)
        : server(owner), socket(std::move(connected)), pause(socket.get_executor()) {}

    void Begin() {
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        if (!server.mOptions.greet.empty()) {
            const std::string& greet = server.mOptions.greet;
            Queue(host::BuildFrame({reinterpret_cast<const uint8_t*>(greet.data()), greet.size()}));
        }
        Read();
    }

    void Read() {
        // The next read is issued only after Receive has returned, so readBuffer is not
        // overwritten while it is being parsed.
        socket.async_read_some(asio::buffer(readBuffer), [self = shared_from_this()](asio::error_code error, size_t n) {
            if (error) return self->Finish();
            try {
                self->frames.Receive({self->readBuffer.data(), n}, [&](std::span<const uint8_t> payload) {
                    // One read can complete several frames. With closeAfter = 2 and three frames
                    // in one read, the second sets closing and the third is dropped here.
                    if (self->closing) return;
                    self->Queue(host::BuildFrame(payload));
                    ++self->server.mFramesEchoed;
                    if (self->server.mOptions.closeAfter > 0 && ++self->echoed >= self->server.mOptions.closeAfter)
                        self->closing = true;
                });
            } catch (const std::exception&) {
                return self->Finish();
            }
            // Once closing is set no further read is issued; replies still in pending go out
            // first, and the last write handler closes the socket.
            if (!self->closing)
                self->Read();
            else if (!self->writing)
                self->Finish();
        });
    }

    // Splitting cuts inside the length prefix and inside the payload, so a client sees a read that ends
    // after one byte of the prefix and one that ends in the middle of the payload.
    void Queue(std::vector<uint8_t> frame) {
        if (server.mOptions.split && frame.size() >= 3) {
            // For an 11-byte frame middle is 1 + 10 / 2 = 6, giving pieces of 1, 5 and 5 bytes.
            // Three bytes is the smallest size that leaves no piece empty.
            size_t middle = 1 + (frame.size() - 1) / 2;
            pending.emplace_back(frame.begin(), frame.begin() + 1);
            pending.emplace_back(frame.begin() + 1, frame.begin() + static_cast<std::ptrdiff_t>(middle));
            pending.emplace_back(frame.begin() + static_cast<std::ptrdiff_t>(middle), frame.end());
        } else {
            pending.push_back(std::move(frame));
        }
        if (!writing) Write();
    }

    void Write() {
        writing = true;
        // The buffer points into the front element without copying it. Appending to a deque keeps
        // references to its elements valid, so Queue may add frames during the write; the element
        // is popped only in the handler.
        asio::async_write(socket, asio::buffer(pending.front()),
                          [self = shared_from_this()](asio::error_code error, size_t) {
                              self->pending.pop_front();
                              if (error) return self->Finish();
                              if (self->pending.empty()) {
                                  self->writing = false;
                                  if (self->closing) self->Finish();
                                  return;
                              }
                              if (!self->server.mOptions.split) return self->Write();
                              // A pause between the pieces, so they reach the client as separate reads.
                              self->pause.expires_after(std::chrono::milliseconds(20));
                              // writing stays true during the pause, so a Queue call in between
                              // only appends.
                              self->pause.async_wait([self](asio::error_code) { self->Write(); });
                          });
    }

    void Finish() {
        asio::error_code ignored;
        // Can run twice for one session: closing the socket aborts the other pending operation,
        // whose handler then gets an error and comes here again.
        socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
    }

    EchoServer& server;
    asio::ip::tcp::socket socket;
    asio::steady_timer pause;
    std::array<uint8_t, 8192> readBuffer{};
    host::FrameAssembler frames;
    std::deque<std::vector<uint8_t>> pending;
    bool writing = false;
    bool closing = false;
    int echoed = 0;
};

EchoServer::EchoServer(EchoServerOptions options)
    : mOptions(std::move(options)), mIo(std::make_unique<asio::io_context>(1)),
      mListener(std::make_unique<Listener>(*mIo)) {}

EchoServer::~EchoServer() { Stop(); }

engine::Result<void> EchoServer::Start() {
    asio::error_code error;
    asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(mOptions.port));
    auto& acceptor = mListener->acceptor;
    if (acceptor.open(endpoint.protocol(), error) ||
        acceptor.set_option(asio::socket_base::reuse_address(true), error) || acceptor.bind(endpoint, error) ||
        acceptor.listen(asio::socket_base::max_listen_connections, error))
        return engine::MakeError("cannot listen on 127.0.0.1:" + std::to_string(mOptions.port) + ": " +
                                 error.message());
    mPort = acceptor.local_endpoint().port();
    // An accept must be pending before run starts, because run returns as soon as the context has
    // no work.
    Accept();
    mThread = std::thread([this] { mIo->run(); });
    return {};
}

void EchoServer::Accept() {
    mListener->acceptor.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
        if (error) return; // the acceptor was closed
        ++mConnections;
        // shared_from_this works only once a shared_ptr owns the session, so the first read starts
        // in Begin and not in the constructor.
        std::make_shared<Session>(*this, std::move(socket))->Begin();
        Accept();
    });
}

void EchoServer::Stop() {
    if (!mThread.joinable()) return;
    // stop makes run return without waiting for open sessions. The join precedes close so that the
    // acceptor is not used from two threads at once.
    mIo->stop();
    mThread.join();
    asio::error_code ignored;
    mListener->acceptor.close(ignored);
}

} // namespace skiff::tools
