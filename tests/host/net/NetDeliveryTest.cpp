// Delivery of frames that arrive together from the socket: a handler raising, replacing itself or
// removing itself in the middle of such a run, with the JIT-compiled run loop and with the frame-by-frame
// delivery the host falls back to where the state has no FFI library.
#include "NetHost.h"

#include "host/net/MessageFraming.h"
#include "host/net/NetEventQueue.h"
#include "support/GamePeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace skiff::host::testing {
namespace {

using skiff::testing::GamePeer;
using skiff::testing::GameServer;

class NetDeliveryTest : public NetHostTest {
protected:
    // Connects to a fresh server; the script's handler records each payload, raises on "bad", hands over to
    // a second handler on "swap" (which records "new:" and the payload, and removes itself on "drop").
    void RunsSurviveWhatTheirHandlersDo() {
        GameServer server;
        Run("net:Connect('127.0.0.1', " + std::to_string(server.Port()) + ")");
        auto peer = server.Accept();
        ASSERT_NE(peer, nullptr);
        ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
        Run("events = {}\n"
            "local function second(bytes) events[#events + 1] = 'new:' .. bytes "
            "if bytes == 'drop' then network.onmessage = nil end end\n"
            "function network.onmessage(bytes) events[#events + 1] = bytes\n"
            "  if bytes == 'bad' then error('handler broke') end\n"
            "  if bytes == 'swap' then network.onmessage = second end end");

        SendTogether(*peer, {"a", "bad", "c", "d"});
        RunFrames(1);
        EXPECT_EQ(Events(), "a bad") << "the raise ends the frame's delivery after its own frame";
        EXPECT_TRUE(log.Contains("handler broke"));
        EXPECT_EQ(Queue().Count(), 2u);
        RunFrames(1);
        EXPECT_EQ(Events(), "a bad c d");

        SendTogether(*peer, {"swap", "x", "drop", "y"});
        RunFrames(1);
        EXPECT_EQ(Events(), "a bad c d swap new:x new:drop") << "each frame sees the handler the one before left";
        EXPECT_TRUE(log.Contains("Lua function 'network.onmessage' not found")) << "y finds no handler";
        EXPECT_EQ(Queue().Count(), 0u);

        // Long enough for the loop to be compiled: the raise still leaves exactly the frames after it.
        Run("count = 0 function network.onmessage(bytes) count = count + 1 "
            "if bytes == '250' then error('late break') end end");
        std::vector<std::string> numbers;
        for (int i = 1; i <= 400; ++i) numbers.push_back(std::to_string(i));
        SendTogether(*peer, std::vector<std::string_view>(numbers.begin(), numbers.end()));
        RunFrames(1);
        EXPECT_EQ(Eval("count"), "250");
        EXPECT_EQ(Queue().Count(), 150u);
        RunFrames(1);
        EXPECT_EQ(Eval("count"), "400");
        // A count that drifted would one day hold the socket's reading back for good.
        EXPECT_EQ(Queue().HeldBytes(), 0u) << "everything delivered is counted off what the queue holds";
    }

    // Sends the frames in one write and waits (bounded) until the client has queued all of them.
    void SendTogether(GamePeer& peer, const std::vector<std::string_view>& payloads) {
        std::vector<uint8_t> bytes;
        for (std::string_view payload : payloads)
            AppendFrame(bytes, std::span(reinterpret_cast<const uint8_t*>(payload.data()), payload.size()));
        ASSERT_TRUE(peer.Send(bytes));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Queue().Count() < payloads.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(Queue().Count(), payloads.size());
    }
};

TEST_F(NetDeliveryTest, TheRunLoopDeliversEachFrameAsAFrameByFrameDeliveryWould) { RunsSurviveWhatTheirHandlersDo(); }

TEST_F(NetDeliveryTest, WithoutTheFfiLibraryFramesAreDeliveredOneByOneAlike) {
    // Before any event is delivered, so the state is seen without the library from the start.
    Run("package.loaded.ffi = nil package.preload.ffi = nil");
    RunsSurviveWhatTheirHandlersDo();
    EXPECT_EQ(Eval("package.loaded.ffi == nil"), "true") << "the host did not load the library behind the scripts";
}

TEST_F(NetDeliveryTest, AStreamReadWhileEveryFrameDispatchesArrivesWholeInOrderAndEndsOnce) {
    // Frames dispatched back to back while the server writes: the dispatch then reads the socket too,
    // between the I/O thread's reads; with a low mark the I/O thread stops after almost every read and
    // the dispatch, which starts it again, often reads first. Numbered frames of changing lengths, written
    // in pieces that cut them.
    Socket().SetReceiveLimit(4096);
    constexpr int FRAMES = 20000;
    std::vector<uint8_t> stream;
    for (int i = 0; i < FRAMES; ++i) {
        std::vector<uint8_t> payload(2 + i % 40, static_cast<uint8_t>(i));
        payload[0] = static_cast<uint8_t>(i >> 8);
        payload[1] = static_cast<uint8_t>(i);
        AppendFrame(stream, payload);
    }
    GameServer server;
    Run("net:Connect('127.0.0.1', " + std::to_string(server.Port()) + ")");
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    Run("count, wrong, ends = 0, nil, {}\n"
        "function network.onmessage(bytes)\n"
        "  local number = bytes:byte(1) * 256 + bytes:byte(2)\n"
        "  if count == 0 and events[1] ~= 'connected' then wrong = 'before connected' end\n"
        "  if wrong == nil and (number ~= count or #bytes ~= 2 + count % 40) then wrong = count end\n"
        "  count = count + 1 end\n"
        "function network.ondisconnected() ends[#ends + 1] = 'disconnected:' .. count end\n"
        "function network.onexception() ends[#ends + 1] = 'exception:' .. count end");
    std::thread writer([&] {
        for (size_t at = 0; at < stream.size(); at += 3001) {
            if (!peer->Send(std::span(stream).subspan(at, std::min<size_t>(3001, stream.size() - at)))) return;
            if (at % 10 == 0) std::this_thread::yield();
        }
        peer->Close();
    });
    // A limit far above what the stream needs (a few hundred frames of dispatch), so a slow, loaded machine
    // does not miss it; the loop ends as soon as the end is reported.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (int frame = 0; frame < 10'000'000 && std::chrono::steady_clock::now() < deadline; ++frame) {
        RunFrames(1);
        if (frame % 64 == 0 && Eval("#ends") != "0") break;
    }
    writer.join();
    EXPECT_EQ(Eval("count"), std::to_string(FRAMES));
    EXPECT_EQ(Eval("wrong"), "nil") << "the first frame out of place";
    // Whichever thread read the end, it is reported once.
    RunForGameTime(1);
    EXPECT_EQ(Eval("table.concat(ends, ' ')"), "disconnected:" + std::to_string(FRAMES));
}

} // namespace
} // namespace skiff::host::testing
