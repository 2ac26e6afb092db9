#pragma once
// The client end of the game-server connection: connects with a time-out kept by the timer manager,
// writes frames, reads and reassembles incoming frames on its own I/O thread, and reports every
// connection event as (event code, byte buffer) to the network manager's queue.
//
// Threads: Connect, WriteMessage, SendMessage, Close, IsConnected, GetIP and the connect timer run on
// the main thread; completions run on the one I/O thread, which alone connects, writes and closes. Reads
// are made by the I/O thread when the socket has bytes, and by the main thread's dispatch when it finds
// nothing queued (ReadNow), one at a time under the connection's read lock, so their frames are queued
// in the order they arrived. Each connection is tagged with a generation: completions of a connection
// that a later Connect replaced do nothing, and each connection starts with an empty receive buffer.

#include "engine/object/Object.h"
#include "host/net/ByteBuffer.h"
#include "host/net/Protocal.h"
#include "host/services/TimerInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace asio {
class io_context;
}

namespace skiff::host {

class NetEventQueue;
class TimerGameMgr;

class SocketClient {
public:
    static constexpr int CONNECT_TIMEOUT = 10; // timer ticks before an attempt fails
    static constexpr int MESSAGE_TIMEOUT = 10; // seconds, the sockets' send and receive time-outs
    static constexpr int MAX_READ = 8192;      // bytes per socket read
    static constexpr int READS_PER_TURN = 64;  // reads in a row before other work of the I/O thread runs
    // Received events the scripts have not taken yet, in bytes (payloads plus a fixed cost per event):
    // at this mark the client stops reading until the dispatch has taken them, so the peer is held back
    // by TCP flow control instead of growing memory.
    static constexpr size_t DEFAULT_RECEIVE_LIMIT = 1024 * 1024;

    explicit SocketClient(NetEventQueue& queue);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    // Finds the timer manager and makes the connect timer (not yet listed).
    void OnRegister();
    // Closes, and unlists the connect timer for good.
    void OnRemove();

    // Drops any previous connection, resolves `host` (blocking) and begins connecting. Failures are
    // logged and reported as event 105; an empty address list only logs "host invalid".
    void Connect(const std::string& host, int32_t port);
    void SendConnect(const std::string& host, int32_t port) { Connect(host, port); }

    // Frames and sends the buffer's bytes, then closes the buffer. Throws std::length_error for a payload
    // over 65535 bytes (nothing is sent, the buffer stays open) and std::invalid_argument for none.
    void SendMessage(const std::shared_ptr<ByteBuffer>& buffer);
    // Frames and sends `payload`; while not connected logs "client.connected----->>false" and drops it.
    void WriteMessage(std::span<const uint8_t> payload);
    void SessionSend(std::span<const uint8_t> payload) { WriteMessage(payload); }

    // Drops the connection; raises no event itself (a read still outstanding reports 102 as it ends).
    void Close();
    bool IsConnected() const;
    // The text form of the first address of `host`. Throws std::runtime_error when it does not resolve.
    std::string GetIP(const std::string& host);

    // The connect timer's callback, once per timer tick (main thread).
    void OnTimeOut();
    // Closes, unlists the connect timer and reports 105.
    void OnConnectFailed();

    // Main thread, every frame: starts reading again when reading had stopped at the receive limit and
    // the scripts have since taken enough.
    void ResumeReading();
    void SetReceiveLimit(size_t bytes) { mReceiveLimit = bytes; }
    // Main thread, when the dispatch found nothing queued: while the socket streams (its last read filled
    // the read array) and the I/O thread has not read it for a while (it did not get a processor, say),
    // reads what it holds now, as that thread would have, unless it is reading at this moment. True when
    // it read bytes.
    bool ReadNow();

    const std::shared_ptr<TimerInfo>& ConnectTimer() const { return timerInfo; }

private:
    struct Connection;

    void Report(int32_t code, std::shared_ptr<ByteBuffer> buffer);
    bool IsCurrent(const Connection& connection) const;
    // I/O thread.
    void OnConnect(const std::shared_ptr<Connection>& connection);
    void BeginRead(const std::shared_ptr<Connection>& connection);
    void ReadAvailable(const std::shared_ptr<Connection>& connection);
    // Either thread, holding the connection's read lock: one read without waiting, its frames queued
    // (Read, also when it reached the mark and reading now pauses), nothing there (Empty), or no reading.
    enum class ReadOutcome { Read, Empty, Stopped };
    ReadOutcome ReadOnce(const std::shared_ptr<Connection>& connection);
    ReadOutcome EndReading(const std::shared_ptr<Connection>& connection, DisType reason);
    void OnReceive(Connection& connection, size_t count);
    void OnDisconnected(const std::shared_ptr<Connection>& connection, DisType reason);
    void BeginWrite(const std::shared_ptr<Connection>& connection);
    // Any thread: forgets `connection` if it is the current one and closes its socket on the I/O thread.
    void Drop(const std::shared_ptr<Connection>& connection);

    NetEventQueue& mQueue;
    std::unique_ptr<asio::io_context> mIo;
    std::shared_ptr<void> mWorkGuard;
    std::thread mIoThread;

    mutable std::mutex mClientLock;
    std::shared_ptr<Connection> client;   // guarded by mClientLock
    std::atomic<uint64_t> mGeneration{0}; // of the latest Connect

    bool mRegistered = false;
    engine::Ref<TimerGameMgr> timerManager;
    std::shared_ptr<TimerInfo> timerInfo;
    std::atomic<size_t> mReceiveLimit{DEFAULT_RECEIVE_LIMIT};
};

} // namespace skiff::host
