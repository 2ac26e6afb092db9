#pragma once
// A scripted game server for tests, on 127.0.0.1 (port 0): the test accepts a connection and then
// sends, splits, floods, closes or resets it by hand. Every wait is bounded by a real-time limit.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace skiff::testing {

class GamePeer;

class GameServer {
public:
    GameServer();
    ~GameServer();
    int Port() const;
    // The next connection, or nullptr when none arrives within `seconds` of real time.
    std::unique_ptr<GamePeer> Accept(double seconds = 20);

private:
    struct State;
    std::unique_ptr<State> mState;
};

class GamePeer {
public:
    struct State;
    explicit GamePeer(std::unique_ptr<State> state);
    ~GamePeer();

    // Writes all of `bytes` (blocking). Returns false when the connection is gone.
    bool Send(std::span<const uint8_t> bytes);
    bool Send(std::string_view bytes) { return Send({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}); }
    bool SendFrame(std::span<const uint8_t> payload);
    bool SendFrame(std::string_view payload) {
        return SendFrame({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
    }
    // The next frame's payload, or none when the connection ends or `seconds` pass first.
    std::optional<std::vector<uint8_t>> ReadFrame(double seconds = 20);
    // Whether the client closed its end within `seconds` (reads until the end of the stream).
    bool WaitForClose(double seconds = 20);
    // Writes without blocking until the socket's send buffer is full; returns the bytes written.
    size_t FillSendBuffer(std::span<const uint8_t> chunk, double seconds = 2);
    void Close();
    // Closes with a reset (RST) instead of an orderly end.
    void Reset();

private:
    std::unique_ptr<State> mState;
};

} // namespace skiff::testing
