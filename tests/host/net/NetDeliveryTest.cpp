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

} // namespace
} // namespace skiff::host::testing
