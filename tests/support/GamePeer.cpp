// The scripted game server, on standalone Asio with blocking calls bounded by run_for.
#include "support/GamePeer.h"

#include "host/net/MessageFraming.h"

#include <asio.hpp>

#include <chrono>
#include <deque>
#include <thread>

namespace skiff::testing {

namespace {

// Plays the server end of a TCP connection on loopback. Accepting and reading start an
// asynchronous operation and run its io_context on the calling thread until it completes or time
// runs out, so nothing progresses between calls. An accepted socket moves to a GamePeer with a
// context of its own, where incoming bytes are assembled into frames and queued until ReadFrame
// takes them. Times are given in seconds and cut to whole milliseconds here: 0.05 becomes 50 ms.
std::chrono::milliseconds Millis(double seconds) {
    return std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
}

// Runs the context until `done` or the limit; cancels what is left so nothing outlives the call.
template <typename Cancel>
bool RunBounded(asio::io_context& io, const bool& done, double seconds, Cancel cancel) {
    // A context that ran out of work stays stopped and would return at once without this.
    io.restart();
    auto deadline = std::chrono::steady_clock::now() + Millis(seconds);
    while (!done && std::chrono::steady_clock::now() < deadline) io.run_one_for(Millis(0.05));
    if (!done) {
        cancel();
        io.restart();
        // The cancelled handler still has to run, because it refers to local variables of the
        // caller. It also sets `done`, so callers can't take a true result alone as success.
        io.run_for(Millis(1));
    }
    return done;
}

} // namespace

struct GameServer::State {
    asio::io_context io;
    // Port 0 lets the system choose a free port, which Port() reads back.
    asio::ip::tcp::acceptor acceptor{io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
};

struct GamePeer::State {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    host::FrameAssembler frames;
    std::deque<std::vector<uint8_t>> received;
    bool ended = false;
};

GameServer::GameServer() : mState(std::make_unique<State>()) {}
GameServer::~GameServer() = default;

int GameServer::Port() const { return mState->acceptor.local_endpoint().port(); }

std::unique_ptr<GamePeer> GameServer::Accept(double seconds) {
    auto peer = std::make_unique<GamePeer::State>();
    bool done = false;
    asio::error_code result;
    mState->acceptor.async_accept(mState->io, [&](asio::error_code error, asio::ip::tcp::socket socket) {
        result = error;
        if (!error) {
            // The peer's socket lives on its own context from here on.
            auto protocol = socket.local_endpoint().protocol();
            // A socket is bound to the context it was made with, so only the native handle is
            // passed on. The protocol is read first, since release() leaves the old socket without
            // a handle.
            peer->socket.assign(protocol, socket.release());
        }
        done = true;
    });
    // A cancelled accept completes with an error, so `result` is checked as well as the return
    // value.
    if (!RunBounded(mState->io, done, seconds, [&] { mState->acceptor.cancel(); }) || result) return nullptr;
    return std::make_unique<GamePeer>(std::move(peer));
}

GamePeer::GamePeer(std::unique_ptr<State> state) : mState(std::move(state)) {}
GamePeer::~GamePeer() = default;

bool GamePeer::Send(std::span<const uint8_t> bytes) {
    asio::error_code error;
    asio::write(mState->socket, asio::buffer(bytes.data(), bytes.size()), error);
    return !error;
}

bool GamePeer::SendFrame(std::span<const uint8_t> payload) { return Send(host::BuildFrame(payload)); }

std::optional<std::vector<uint8_t>> GamePeer::ReadFrame(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + Millis(seconds);
    // One read may bring part of a frame or several. Partial data stays in the assembler for the
    // next round, and extra frames stay queued for later calls, even after the connection has
    // ended.
    while (mState->received.empty() && !mState->ended) {
        double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return std::nullopt;
        std::array<uint8_t, 8192> buffer{};
        bool done = false;
        mState->socket.async_read_some(asio::buffer(buffer), [&](asio::error_code error, size_t n) {
            if (error)
                mState->ended = true;
            else
                mState->frames.Receive({buffer.data(), n}, [&](std::span<const uint8_t> payload) {
                    mState->received.emplace_back(payload.begin(), payload.end());
                });
            done = true;
        });
        RunBounded(mState->io, done, left, [&] { mState->socket.cancel(); });
    }
    if (mState->received.empty()) return std::nullopt;
    auto frame = std::move(mState->received.front());
    mState->received.pop_front();
    return frame;
}

bool GamePeer::WaitForClose(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + Millis(seconds);
    while (!mState->ended) {
        // Frames that arrive during the wait are taken off the queue and dropped.
        if (!ReadFrame(std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count()) &&
            !mState->ended)
            return false;
    }
    return true;
}

size_t GamePeer::FillSendBuffer(std::span<const uint8_t> chunk, double seconds) {
    mState->socket.non_blocking(true);
    size_t total = 0;
    auto deadline = std::chrono::steady_clock::now() + Millis(seconds);
    // Keeps writing until the kernel refuses for a while: the client has stopped reading.
    auto lastProgress = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        asio::error_code error;
        // Always continue where the last write stopped, so the stream stays a run of whole chunks.
        size_t offset = total % chunk.size();
        size_t written = mState->socket.write_some(asio::buffer(chunk.data() + offset, chunk.size() - offset), error);
        if (error == asio::error::would_block) {
            // Each successful write restarts the 300 ms, so a slow reader doesn't end the loop
            // early.
            if (std::chrono::steady_clock::now() - lastProgress > std::chrono::milliseconds(300)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        if (error) break;
        total += written;
        lastProgress = std::chrono::steady_clock::now();
    }
    // Send relies on blocking writes, which would otherwise fail as soon as the buffer is full.
    mState->socket.non_blocking(false);
    return total;
}

void GamePeer::Close() {
    asio::error_code ignored;
    // An orderly end of the stream. Errors are ignored because the other side may already have
    // gone.
    mState->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    mState->socket.close(ignored);
}

void GamePeer::Reset() {
    asio::error_code ignored;
    // Lingering for zero seconds makes close discard unsent data and send a reset instead of a
    // normal end of stream.
    mState->socket.set_option(asio::socket_base::linger(true, 0), ignored);
    mState->socket.close(ignored);
}

} // namespace skiff::testing
