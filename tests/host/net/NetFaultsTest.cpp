// A misbehaving game server: garbage lengths, a frame cut short, a reset, one byte at a time, a flood
// faster than the frames dispatch, a close while the client writes. The client reports the connection's
// events, keeps its memory bounded, and never crashes or hangs.
#include "NetHost.h"

#include "host/net/MessageFraming.h"
#include "host/net/NetEventQueue.h"
#include "support/GamePeer.h"

#include <gmock/gmock.h>

#include <thread>

namespace skiff::host::testing {
namespace {

using skiff::testing::GamePeer;
using skiff::testing::GameServer;

class NetFaultsTest : public NetHostTest {
protected:
    std::unique_ptr<GamePeer> Connected(GameServer& server) {
        Run("net:Connect('127.0.0.1', " + std::to_string(server.Port()) + ")");
        auto peer = server.Accept();
        if (peer == nullptr || EventsAfterWaitingFor("connected") != "connected") ADD_FAILURE() << "no connection";
        return peer;
    }
};

TEST_F(NetFaultsTest, ABrokenStreamEndsWithTheRightEvent) {
    struct FaultCase {
        const char* name;
        std::function<void(GamePeer&)> act;
        std::string events;
    };
    const FaultCase cases[] = {
        {"a garbage length, then the end of the stream",
         [](GamePeer& peer) {
             peer.Send(std::string("\xFF\xFE"
                                   "junk",
                                   6));
             peer.Close();
         },
         "connected disconnected"},
        {"a frame cut short by the end of the stream",
         [](GamePeer& peer) {
             peer.SendFrame(std::string_view("whole"));
             peer.Send(std::string("\x00\x08"
                                   "half",
                                   6));
             peer.Close();
         },
         "connected " + Msg("whole") + " disconnected"},
        {"a reset",
         [](GamePeer& peer) {
             peer.SendFrame(std::string_view("last"));
             std::this_thread::sleep_for(std::chrono::milliseconds(50));
             peer.Reset();
         },
         "connected " + Msg("last") + " exception"},
        {"one byte at a time",
         [](GamePeer& peer) {
             for (uint8_t byte : BuildFrame(std::vector<uint8_t>{'s', 'l', 'o', 'w'})) {
                 peer.Send(std::span<const uint8_t>(&byte, 1));
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
             }
             peer.Close();
         },
         "connected " + Msg("slow") + " disconnected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run("events = {}");
        GameServer server;
        auto peer = Connected(server);
        ASSERT_NE(peer, nullptr);
        c.act(*peer);
        EXPECT_EQ(EventsAfterWaitingFor(c.events), c.events);
        EXPECT_EQ(Eval("net:IsConnected()"), "false");
    }
}

TEST_F(NetFaultsTest, AFloodFasterThanTheFramesDispatchIsHeldBackAndThenDeliveredInOrder) {
    constexpr size_t LIMIT = 64 * 1024;
    Socket().SetReceiveLimit(LIMIT);
    GameServer server;
    auto peer = Connected(server);
    ASSERT_NE(peer, nullptr);
    // Numbered frames, sent while no frame runs, until the client stops reading and the socket buffers fill.
    std::vector<uint8_t> chunk;
    for (int i = 0; i < 256; ++i) AppendFrame(chunk, std::vector<uint8_t>(30, static_cast<uint8_t>(i)));
    size_t sent = peer->FillSendBuffer(chunk);
    size_t frames = sent / 32; // a frame cut by the last write never arrives
    // What is held: the events up to the mark plus at most one read's worth of frames past it.
    size_t bound = LIMIT + (SocketClient::MAX_READ / FRAME_HEADER) * (NetEventQueue::EVENT_COST + FRAME_HEADER);
    EXPECT_LE(Queue().HeldBytes(), bound);
    EXPECT_GT(frames * 32, LIMIT * 2) << "the server got ahead of the client by more than the mark";

    Run("count, inOrder = 0, true\n"
        "network.onmessage = function(bytes) if bytes:byte(1) ~= count % 256 then inOrder = false end count = count + "
        "1 end");
    EXPECT_TRUE(RunUntil([&] { return Eval("count") == std::to_string(frames); }, 60));
    EXPECT_EQ(Eval("count"), std::to_string(frames));
    EXPECT_EQ(Eval("inOrder"), "true");
}

TEST_F(NetFaultsTest, AnEndArrivingWhileReadingIsHeldBackComesOnceAfterEveryFrame) {
    // Two full read arrays of frames, then the end: reading stops behind each array, and the dispatch
    // that starts it again may read the rest, and the end, before the I/O thread does.
    Socket().SetReceiveLimit(1024);
    GameServer server;
    auto peer = Connected(server);
    ASSERT_NE(peer, nullptr);
    Run("network.onmessage = function(bytes) events[#events + 1] = bytes:sub(1, 3) end");
    std::vector<uint8_t> stream;
    std::string expected = "connected";
    constexpr size_t FRAME = 128;
    for (size_t i = 0; i < 2 * SocketClient::MAX_READ / FRAME; ++i) {
        std::string number = std::to_string(1000 + i).substr(1);
        std::string payload = number + std::string(FRAME - FRAME_HEADER - number.size(), 'x');
        AppendFrame(stream, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
        expected += " " + number;
    }
    expected += " disconnected";
    ASSERT_TRUE(peer->Send(stream));
    peer->Close();
    EXPECT_EQ(EventsAfterWaitingFor(expected), expected);
    RunForGameTime(1);
    EXPECT_EQ(Events(), expected) << "the end is reported once, whichever thread read it";
}

TEST_F(NetFaultsTest, AServerClosingWhileTheClientWritesEndsTheConnectionQuietly) {
    GameServer server;
    auto peer = Connected(server);
    ASSERT_NE(peer, nullptr);
    peer->Reset();
    Run("for i = 1, 200 do if net:IsConnected() then local b = ByteBuffer.New() b:WriteBuffer(string.rep('w', 60000)) "
        "net:SendMessage(b) end end");
    EXPECT_TRUE(RunUntil([&] { return Events() == "connected exception" || Events() == "connected disconnected"; }));
    EXPECT_EQ(Eval("net:IsConnected()"), "false");
}

} // namespace
} // namespace skiff::host::testing
