// The socket client on standalone Asio: one io_context run by one I/O thread; connecting, writing and
// closing are posted to that thread, so a connection's socket and write queue need no lock. The receive
// side (read array, reassembly, the run being cut) is shared with the main thread's reads, under a lock.
#include "host/net/SocketClient.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "host/core/AppFacade.h"
#include "host/net/MessageFraming.h"
#include "host/net/NetEventQueue.h"
#include "host/services/TimerGameMgr.h"

#include <asio.hpp>

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <vector>

namespace skiff::host {

struct SocketClient::Connection {
    Connection(asio::io_context& io, uint64_t tag) : socket(io), generation(tag) {}

    asio::ip::tcp::socket socket;
    const uint64_t generation;
    // Main thread reads, I/O thread writes.
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    std::atomic<bool> reading{false}; // 101 is queued: the main thread may read too
    std::atomic<bool> readPaused{false};
    std::atomic<bool> streaming{false}; // the last read filled the read array
    std::atomic<int64_t> lastIoRead{0}; // when the I/O thread last read, SteadyNanoseconds
    // Reading, by the I/O thread or by the main thread (ReadNow), under readLock; so is closing the socket.
    std::mutex readLock;
    std::array<uint8_t, MAX_READ> byteBuffer{};
    FrameAssembler memStream;
    std::vector<uint8_t> run; // the complete frames of the read being cut, before they are queued
    bool readEnded = false;   // the end was reported, or a later connection replaced this one
    // I/O thread only.
    std::deque<std::vector<uint8_t>> writes;
    bool writing = false;
    bool waiting = false; // for the socket to have bytes
};

namespace {

using WorkGuard = asio::executor_work_guard<asio::io_context::executor_type>;

// How long the I/O thread may go without reading a streaming socket before the dispatch reads it.
constexpr int64_t IO_THREAD_BEHIND_NS = 50'000;

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetSocketTimeouts(asio::ip::tcp::socket& socket) {
    // Asynchronous reads and writes do not wait on these; they bound any blocking call on the socket.
    timeval timeout{SocketClient::MESSAGE_TIMEOUT, 0};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
}

} // namespace

// ---- Life ----

SocketClient::SocketClient(NetEventQueue& queue) : mQueue(queue), mIo(std::make_unique<asio::io_context>(1)) {
    mWorkGuard = std::make_shared<WorkGuard>(asio::make_work_guard(*mIo));
    mIoThread = std::thread([this] {
        // Completion handlers catch what they can fail on; anything else ends only that handler.
        for (;;) {
            try {
                mIo->run();
                return;
            } catch (const std::exception& error) {
                engine::Log::Error(std::string("socket I/O thread: ") + error.what());
            }
        }
    });
}

SocketClient::~SocketClient() {
    OnRemove();
    mWorkGuard.reset();
    // Pending completions are dropped, not run: the client is going away.
    mIo->stop();
    if (mIoThread.joinable()) mIoThread.join();
    {
        std::lock_guard lock(mClientLock);
        client.reset();
    }
    // The io_context destroys the dropped handlers, and the connections they held, before itself.
    mIo.reset();
}

void SocketClient::OnRegister() {
    timerManager = engine::Ref<TimerGameMgr>(AppFacade::Instance().GetManager<TimerGameMgr>());
    if (timerInfo == nullptr) timerInfo = std::make_shared<TimerInfo>([this] { OnTimeOut(); });
    mRegistered = true;
}

void SocketClient::OnRemove() {
    Close();
    // The timer list may still hold the entry; its mark keeps it from ever calling a gone client.
    if (timerInfo != nullptr) {
        timerInfo->delete_ = true;
        timerInfo->callback = nullptr;
    }
    timerManager = {};
    timerInfo.reset();
    mRegistered = false;
}

// ---- Connecting ----

void SocketClient::Connect(const std::string& host, int32_t port) {
    // A script may connect before the network manager's initialisation has registered the client.
    if (!mRegistered) OnRegister();
    // From here on nothing of an earlier connection reaches the scripts, whatever this attempt does.
    uint64_t generation = ++mGeneration;
    Close();
    try {
        asio::ip::tcp::resolver resolver(*mIo);
        auto addresses = resolver.resolve(host, std::to_string(port));
        SKIFF_LOG_RETURN_IF(addresses.empty(), engine::Log::Error, "host invalid"); // sic: log readers
        auto connection = std::make_shared<Connection>(*mIo, generation);
        {
            std::lock_guard lock(mClientLock);
            client = connection;
        }
        if (timerInfo != nullptr) {
            timerInfo->tick = 0;
            timerInfo->delete_ = false;
            if (TimerGameMgr* timers = timerManager.Get()) timers->AddTimerEvent(timerInfo);
        }
        asio::post(*mIo, [this, connection, addresses] {
            // Every address of the name is tried in turn; each try opens a socket of its family.
            asio::async_connect(connection->socket, addresses,
                                [this, connection](const asio::error_code& error, const asio::ip::tcp::endpoint&) {
                                    // A failed attempt raises nothing here: the connect timer reports it.
                                    if (!error) OnConnect(connection);
                                });
        });
    } catch (const std::exception& error) {
        engine::Log::Error(std::string("connect failed: ") + error.what()); // sic: log readers
        OnConnectFailed();
    }
}

void SocketClient::OnConnect(const std::shared_ptr<Connection>& connection) {
    // A completion after Close, or after a later Connect, does nothing.
    if (connection->closed || !IsCurrent(*connection)) {
        asio::error_code ignored;
        connection->socket.close(ignored);
        return;
    }
    asio::error_code ignored;
    connection->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    SetSocketTimeouts(connection->socket);
    connection->connected = true;
    BeginRead(connection);
    // The wait just begun completes on this same thread, after this handler, and the main thread reads
    // only from here on: 101 comes first.
    Report(Protocal::Connect, nullptr);
    connection->reading = true;
}

void SocketClient::OnTimeOut() {
    if (timerInfo == nullptr) return;
    bool finished;
    {
        std::lock_guard lock(mClientLock);
        // Connected, or no attempt left (closed by the scripts, or connected and already ended): the
        // timer's work is done. Only an attempt still waiting for its connection can time out.
        finished = client == nullptr || client->connected;
    }
    if (finished) {
        if (TimerGameMgr* timers = timerManager.Get()) timers->RemoveTimerEvent(timerInfo);
        return;
    }
    if (timerInfo->tick < CONNECT_TIMEOUT) return;
    engine::Log::Error("connect failed: TIMEOUT!"); // sic: log readers
    OnConnectFailed();
}

void SocketClient::OnConnectFailed() {
    Close();
    if (timerInfo != nullptr)
        if (TimerGameMgr* timers = timerManager.Get()) timers->RemoveTimerEvent(timerInfo);
    Report(Protocal::ConnectFailed, nullptr);
}

// ---- Reading ----

void SocketClient::BeginRead(const std::shared_ptr<Connection>& connection) {
    // Waits until the socket has bytes, then reads them by hand: a socket that keeps having bytes is read
    // again at once, without a round through the reactor for every read. One wait at a time.
    if (connection->waiting) return;
    connection->waiting = true;
    connection->socket.async_wait(asio::socket_base::wait_read, [this, connection](const asio::error_code& error) {
        connection->waiting = false;
        if (!error) return ReadAvailable(connection);
        // The wait ends in error when the socket is closed: after a local Close that is reported as 102.
        std::lock_guard lock(connection->readLock);
        if (connection->readEnded) return;
        if (!IsCurrent(*connection)) {
            connection->readEnded = true;
            return;
        }
        EndReading(connection, DisType::Exception);
    });
}

void SocketClient::ReadAvailable(const std::shared_ptr<Connection>& connection) {
    // Reads while bytes are there, up to a bound, so writes and closes waiting on this thread get their turn.
    for (int reads = 0; reads < READS_PER_TURN; ++reads) {
        ReadOutcome outcome;
        {
            std::lock_guard lock(connection->readLock);
            outcome = ReadOnce(connection);
        }
        connection->lastIoRead = SteadyNanoseconds();
        if (outcome == ReadOutcome::Empty) return BeginRead(connection);
        if (outcome != ReadOutcome::Read) return;
    }
    asio::post(*mIo, [this, connection] { ReadAvailable(connection); });
}

bool SocketClient::ReadNow() {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mClientLock);
        connection = client;
    }
    // Only while the socket streams: a quiet one is left to the I/O thread, which is woken for it, and
    // a reply to a request is not held up by two threads taking turns at the lock.
    if (connection == nullptr || !connection->reading || connection->readPaused || !connection->streaming) return false;
    // And only when the I/O thread has fallen behind: taking turns with a thread that keeps up costs
    // both of them more than either saves.
    if (SteadyNanoseconds() - connection->lastIoRead < IO_THREAD_BEHIND_NS) return false;
    // The I/O thread reading at this moment has the bytes anyway: no waiting for it.
    std::unique_lock lock(connection->readLock, std::try_to_lock);
    return lock.owns_lock() && ReadOnce(connection) == ReadOutcome::Read;
}

SocketClient::ReadOutcome SocketClient::ReadOnce(const std::shared_ptr<Connection>& connection) {
    if (connection->readEnded || connection->readPaused) return ReadOutcome::Stopped;
    // A later Connect has replaced this connection: nothing of it reaches the scripts any more.
    if (!IsCurrent(*connection)) {
        connection->readEnded = true;
        return ReadOutcome::Stopped;
    }
    // After a local Close the read ends in error and is reported as 102, as the scripts expect.
    if (connection->closed) return EndReading(connection, DisType::Exception);
    ssize_t count = ::recv(connection->socket.native_handle(), connection->byteBuffer.data(), MAX_READ, MSG_DONTWAIT);
    // A full read array means more bytes were probably waiting behind it.
    connection->streaming = count == MAX_READ;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadOutcome::Empty;
    if (count < 0) return EndReading(connection, DisType::Exception);
    if (count == 0) return EndReading(connection, DisType::Disconnect);
    try {
        OnReceive(*connection, static_cast<size_t>(count));
    } catch (const std::exception&) {
        return EndReading(connection, DisType::Exception);
    }
    // The scripts lag behind: no further read until the dispatch has taken enough (ResumeReading).
    if (mQueue.HeldBytes() >= mReceiveLimit) connection->readPaused = true;
    return ReadOutcome::Read;
}

SocketClient::ReadOutcome SocketClient::EndReading(const std::shared_ptr<Connection>& connection, DisType reason) {
    connection->readEnded = true;
    OnDisconnected(connection, reason);
    return ReadOutcome::Stopped;
}

void SocketClient::OnReceive(Connection& connection, size_t count) {
    // The frames of one read are queued as one run, under one lock.
    size_t frames =
        connection.memStream.ReceiveRun(std::span<const uint8_t>(connection.byteBuffer.data(), count), connection.run);
    if (frames > 0) mQueue.AddFrames(connection.run, frames);
}

void SocketClient::ResumeReading() {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mClientLock);
        connection = client;
    }
    if (connection == nullptr || !connection->readPaused) return;
    // Resume well below the mark, so reading does not stop and start at every frame.
    if (mQueue.HeldBytes() >= mReceiveLimit / 2) return;
    if (!connection->readPaused.exchange(false)) return;
    // From here ReadNow may read too; the I/O thread goes back to waiting for bytes.
    asio::post(*mIo, [this, connection] {
        if (connection->closed || !IsCurrent(*connection)) return;
        ReadAvailable(connection);
    });
}

void SocketClient::OnDisconnected(const std::shared_ptr<Connection>& connection, DisType reason) {
    Drop(connection);
    int32_t code = reason == DisType::Exception ? Protocal::Exception : Protocal::Disconnect;
    auto buffer = std::make_shared<ByteBuffer>();
    buffer->WriteShort(static_cast<uint16_t>(code));
    Report(code, std::move(buffer));
}

// ---- Writing ----

void SocketClient::SendMessage(const std::shared_ptr<ByteBuffer>& buffer) {
    if (buffer == nullptr) throw std::invalid_argument("SocketClient.SendMessage: no buffer to send");
    std::vector<uint8_t> payload = buffer->ToBytes();
    WriteMessage(payload);
    buffer->Close();
}

void SocketClient::WriteMessage(std::span<const uint8_t> payload) {
    std::vector<uint8_t> frame = BuildFrame(payload); // throws for more than 65535 bytes: nothing is sent
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mClientLock);
        connection = client;
    }
    SKIFF_LOG_RETURN_IF(connection == nullptr || !connection->connected, engine::Log::Error,
                        "client.connected----->>false"); // sic: log readers
    asio::post(*mIo, [this, connection, frame = std::move(frame)]() mutable {
        if (connection->closed) return;
        // One write at a time per connection, so frames leave whole and in the order they were sent.
        connection->writes.push_back(std::move(frame));
        if (!connection->writing) BeginWrite(connection);
    });
}

void SocketClient::BeginWrite(const std::shared_ptr<Connection>& connection) {
    connection->writing = true;
    asio::async_write(connection->socket, asio::buffer(connection->writes.front()),
                      [this, connection](const asio::error_code& error, size_t) {
                          connection->writes.pop_front();
                          if (error) {
                              connection->writing = false;
                              connection->writes.clear();
                              // Writes of a replaced or closed connection end quietly.
                              if (!connection->closed && IsCurrent(*connection))
                                  engine::Log::Error("OnWrite--->>>" + error.message()); // sic: log readers
                              return;
                          }
                          if (connection->writes.empty()) {
                              connection->writing = false;
                              return;
                          }
                          BeginWrite(connection);
                      });
}

// ---- Closing and the rest ----

void SocketClient::Drop(const std::shared_ptr<Connection>& connection) {
    {
        std::lock_guard lock(mClientLock);
        if (client == connection) client.reset();
    }
    connection->connected = false;
    if (connection->closed.exchange(true)) return;
    asio::post(*mIo, [connection] {
        // Not while the main thread reads: its descriptor must stay this socket's until the read is done.
        std::lock_guard lock(connection->readLock);
        asio::error_code ignored;
        connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        connection->socket.close(ignored);
    });
}

void SocketClient::Close() {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mClientLock);
        connection = client;
    }
    // A connection still connecting is closed too, so a late success leaves no socket open.
    if (connection != nullptr) Drop(connection);
}

bool SocketClient::IsConnected() const {
    std::lock_guard lock(mClientLock);
    return client != nullptr && client->connected;
}

bool SocketClient::IsCurrent(const Connection& connection) const { return connection.generation == mGeneration; }

std::string SocketClient::GetIP(const std::string& host) {
    asio::ip::tcp::resolver resolver(*mIo);
    asio::error_code error;
    auto addresses = resolver.resolve(host, "", error);
    if (error) throw std::runtime_error("GetIP: cannot resolve '" + host + "': " + error.message());
    if (addresses.empty()) throw std::runtime_error("GetIP: '" + host + "' has no address");
    return addresses.begin()->endpoint().address().to_string();
}

void SocketClient::Report(int32_t code, std::shared_ptr<ByteBuffer> buffer) { mQueue.Add(code, std::move(buffer)); }

} // namespace skiff::host
