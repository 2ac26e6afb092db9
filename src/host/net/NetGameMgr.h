#pragma once
// The network manager: the scripts' way to the game-server connection. It owns the socket client,
// forwards connect, disconnect and send to it, and once per frame on the main thread turns the queued
// connection events into calls of the scripts' "network.onconnected", "network.onconnectfailed",
// "network.ondisconnected", "network.onexception" and "network.onmessage". It also answers the host's
// address for a name, the network reachability and a hardware address used as a device id.

#include "engine/device/NetworkInterfaces.h"
#include "engine/lua/StateCore.h"
#include "host/core/GameMgr.h"
#include "host/net/NetEventQueue.h"
#include "host/net/RunDeliverer.h"
#include "host/net/SocketClient.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine::lua {
class LuaState;
}

namespace skiff::host {

class NetGameMgr : public GameMgr {
    SKIFF_COMPONENT(NetGameMgr)
public:
    ~NetGameMgr() override;

    // Property `SocketClient`: the connection, made on first use.
    SocketClient& GetSocketClient();
    // Registers the socket client; from then on scripts may connect.
    void Initialize() override;

    // Appends one event to the running application's queue (any thread). Throws std::runtime_error
    // when no application is running.
    static void AddEvent(int32_t code, std::shared_ptr<ByteBuffer> buffer);
    // The running application's queue, where the socket client reports.
    static NetEventQueue& Events();

    void Connect(const std::string& host, int32_t port) { GetSocketClient().SendConnect(host, port); }
    void Disconnect() { GetSocketClient().Close(); }
    void SendMessage(const std::shared_ptr<ByteBuffer>& buffer) { GetSocketClient().SendMessage(buffer); }
    bool IsConnected() { return GetSocketClient().IsConnected(); }
    std::string GetIP(const std::string& domain) { return GetSocketClient().GetIP(domain); }
    // 2 through a local area network (Wi-Fi, cable), 1 through the carrier's data network, 0 otherwise.
    int32_t NetworkState();
    // The hardware address of the first interface that has one (or of "en0"), as upper-case
    // hexadecimal digits without separators; empty when there is none.
    std::string GetMacAddress();
    static std::string GetMacAddress(const std::vector<engine::NetworkInterface>& interfaces);

    // The per-frame delivery (also run by Update): every queued event in order, including those added
    // while it runs. A script error ends it: that event is consumed, the rest wait for the next frame.
    // Each run of events taken from the queue is delivered inside one protected call, in which the
    // handlers are called unprotected: entering Lua's error guard once per run instead of once per
    // message is what lets a flood of small messages keep up with the socket. When nothing is queued it
    // reads the socket itself (a few reads a frame at most) and delivers what that brought.
    void DispatchEvents();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Delivers mBatch from mNext on under one protected call of `state` (none: the events are consumed
    // without calls). Returns the error text when a handler raised; mNext is then past that event.
    std::optional<std::string> DeliverBatch(engine::lua::LuaState* state);
    // The body of that protected call (a Lua C function; its one argument points to a DeliveryRun).
    struct DeliveryRun {
        NetGameMgr& manager;
        engine::lua::StateCore& core;
    };
    static int DeliverInScript(lua_State* L);
    int DeliverInScript(lua_State* L, engine::lua::StateCore& core);
    // Moves past the next event of the batch (one message, for a run of frames) and counts its cost.
    struct Step {
        NetEvent& event;
        int32_t code;
        bool fromRun;
        std::span<const uint8_t> payload; // a run's frame; an event's own payload is read when needed
    };
    Step StepToNext();
    // Takes over what the Lua loop delivered of the run under mCursor (nothing when none is under it).
    void SettleRun();
    // Counts the cost of delivered events off the queue's held bytes and lets the socket read again.
    void CountOffDelivered();
    // Gives the events taken but not delivered back to the front of the queue.
    void PutBackUndelivered();
    // Replaces the delivered mBatch with what is queued now, reading the socket first when nothing is
    // (ReadNow, READS_PER_DISPATCH times a frame at most). False when there is nothing to deliver.
    bool TakeMore();

    // Socket reads the dispatch makes itself when it finds nothing queued (SocketClient::ReadNow).
    static constexpr int READS_PER_DISPATCH = 16;

    std::unique_ptr<SocketClient> socket;
    NetEventQueue* mQueue = nullptr;              // the application's, which outlives every component
    std::vector<NetEvent> mBatch;                 // events taken for this frame's delivery
    size_t mNext = 0;                             // the first of mBatch not yet delivered
    int mReadsHere = 0;                           // socket reads made by this frame's dispatch
    std::vector<std::vector<uint8_t>> mSpentRuns; // storage of delivered runs, given back in batches
    int32_t mCurrentCode = 0;                     // of the event being delivered
    RunDeliverer mRunDeliverer;
    RunCursor mCursor;
    NetEvent* mCursorEvent = nullptr; // the run the Lua loop is delivering
    // What was delivered is counted off the queue's held bytes every 1024 events, not at each one: the
    // count is shared with the I/O thread, and touching it per event costs more than the event's call.
    size_t mDeliveredCost = 0;
    size_t mDeliveredCount = 0;
};

} // namespace skiff::host
