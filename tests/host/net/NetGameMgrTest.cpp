// The network manager and its socket client against real servers on 127.0.0.1: the start-up chain,
// connecting, sending, the per-frame delivery to the scripts and the connect time-out on the game clock.
#include "NetHost.h"

#include "host/core/AppFacade.h"
#include "host/net/MessageFraming.h"
#include "host/net/NetEventQueue.h"
#include "host/net/Protocal.h"
#include "host/services/TimerGameMgr.h"
#include "support/GamePeer.h"
#include "tools/EchoServer.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace skiff::host::testing {
namespace {

using skiff::testing::GamePeer;
using skiff::testing::GameServer;
using ::testing::HasSubstr;

class NetGameMgrTest : public NetHostTest {
protected:
    // Connects through the script's net object, so the tests take the same way in as a game
    // script.
    void ConnectTo(int port) { Run("net:Connect('127.0.0.1', " + std::to_string(port) + ")"); }
};

TEST_F(NetGameMgrTest, TheStartUpChainAddsTheTimerAndNetworkManagersAndRegistersTheClient) {
    AppFacade& facade = AppFacade::Instance();
    ASSERT_NE(facade.GetManager<TimerGameMgr>(), nullptr);
    EXPECT_EQ(Eval("net == MgrUtil.GetNetGameMgr()"), "true");
    EXPECT_NE(Socket().ConnectTimer(), nullptr) << "the start-up step's Initialize registers the socket client";
    EXPECT_EQ(Eval("net:IsConnected()"), "false");
    EXPECT_EQ(Eval("AppFacade.Instance.MainObject:GetComponent('TimerGameMgr').Interval"), "1")
        << "the timer manager's schedule started with the component";
}

TEST_F(NetGameMgrTest, AScriptConnectsSendsAndReadsTheEchoServersReplies) {
    tools::EchoServer server({.greet = "welcome"});
    ASSERT_TRUE(server.Start().Ok());
    ConnectTo(server.Port());
    // Stops the test if the greeting is missing, because the expectation after the echo is built
    // on top of it.
    ASSERT_EQ(EventsAfterWaitingFor("connected " + Msg("welcome")), "connected " + Msg("welcome"));
    EXPECT_EQ(Eval("net:IsConnected()"), "true");
    // The buffer is kept in the global sent so that the last check can try to write to it after
    // SendMessage.
    Run("local b = ByteBuffer.New() b:WriteShort(0x1234) b:WriteString('ab') net:SendMessage(b) sent = b");
    // ByteBuffer writes low byte first: 0x1234 becomes 34 12 and the string length 2 becomes 02
    // 00, unlike the frame prefix with its high byte first. The literal is split because "a" and
    // "b" are hex digits and would be read as part of the \x00 escape; the explicit size 6 keeps
    // the zero byte.
    std::string reply = Msg(std::string("\x34\x12\x02\x00"
                                        "ab",
                                        6));
    EXPECT_EQ(EventsAfterWaitingFor("connected " + Msg("welcome") + " " + reply),
              "connected " + Msg("welcome") + " " + reply);
    EXPECT_THAT(ErrorOf("sent:WriteByte(1)"), HasSubstr("the buffer is closed")) << "a sent buffer is closed";
}

TEST_F(NetGameMgrTest, FramesArriveWholeHoweverTheServerCutsThem) {
    GameServer server;
    ConnectTo(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
    // Gives the client time to read one write before the next is sent. TCP may still join or cut
    // them, and the expected events are the same either way.
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    peer->Send(std::string("\x00\x02"
                           "ab"
                           "\x00\x03"
                           "cde",
                           9));         // two frames in one write
    peer->Send(std::string("\x00", 1)); // a frame over three writes
    pause();
    peer->Send(std::string("\x05"
                           "he",
                           3));
    pause();
    peer->Send("llo");
    // No pause before this write, so the prefix may arrive in one read with the "llo" that ends
    // the frame before it.
    peer->Send(std::string("\x00\x02", 2)); // a write ending right after the length prefix
    pause();
    peer->Send("xy");
    peer->Send(std::string("\x00\x00\x00\x01"
                           "z",
                           5)); // a zero-length frame, then another
    // The bare "msg:" is the zero-length frame: it reaches the handler as an empty payload and is
    // not skipped. It can be delivered here because the frame with "z" follows it.
    std::string expected =
        "connected " + Msg("ab") + " " + Msg("cde") + " " + Msg("hello") + " " + Msg("xy") + " msg: " + Msg("z");
    EXPECT_EQ(EventsAfterWaitingFor(expected), expected);
}

TEST_F(NetGameMgrTest, ThreeMessagesReceivedBeforeAFrameAreDeliveredInThatFrameInOrder) {
    GameServer server;
    ConnectTo(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
    for (const char* text : {"one", "two", "three"}) peer->SendFrame(std::string_view(text));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Only polls the queue and runs no frame, so nothing is dispatched while the three messages
    // gather. "connected" was already delivered above and is not part of the count.
    while (Queue().Count() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Queue().Count(), 3u);
    RunFrames(1);
    EXPECT_EQ(Events(), "connected " + Msg("one") + " " + Msg("two") + " " + Msg("three"));
}

TEST_F(NetGameMgrTest, TheLongestPayloadLeavesWithFFFFAndALongerOneIsRefusedUnsent) {
    GameServer server;
    ConnectTo(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
    // 65536 is one past the largest length two bytes can state. The error must reach the script
    // before a byte is written, since a partial frame would shift all later ones on this
    // connection.
    EXPECT_THAT(ErrorOf("local b = ByteBuffer.New() b:WriteBuffer(string.rep('x', 65536)) net:SendMessage(b)"),
                HasSubstr("a payload of 65536 bytes does not fit a frame"));
    Run("local b = ByteBuffer.New() b:WriteBuffer(string.rep('y', 65535)) net:SendMessage(b)");
    // Reads the first frame the server gets at all. Had bytes of the refused payload gone out,
    // they would turn up here as 'x' or as a wrong size.
    auto frame = peer->ReadFrame();
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->size(), 65535u) << "the refused payload sent nothing before this one";
    EXPECT_EQ(frame->front(), 'y');
}

TEST_F(NetGameMgrTest, SendingWhileNotConnectedLogsAndSendsNothing) {
    Run("local b = ByteBuffer.New() b:WriteInt(1) net:SendMessage(b)");
    EXPECT_TRUE(log.Contains("client.connected----->>false"));
    // Events reach the scripts only when frames run, so a few are run before concluding that none
    // was queued.
    RunFrames(3);
    EXPECT_EQ(Events(), "");
}

TEST_F(NetGameMgrTest, AServerThatAcceptsAndClosesGivesConnectedThenDisconnectedAndNothingLater) {
    GameServer server;
    ConnectTo(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    peer->Close();
    EXPECT_EQ(EventsAfterWaitingFor("connected disconnected"), "connected disconnected");
    // Twelve seconds is beyond the eleventh timer run, on which an unanswered connect is given up.
    RunForGameTime(12); // past the connect time-out: the ended connection is not reported as failed
    EXPECT_EQ(Events(), "connected disconnected");
    EXPECT_FALSE(log.Contains("TIMEOUT"));
}

// A listening socket whose accept queue is full: further connection attempts get no answer at all.
class SilentHost {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back. On
    // Linux a backlog of 0 still lets a connection queue up, which is why the fillers are needed:
    // nothing ever accepts them, so they keep the queue full.
    SilentHost() {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(mListener, 0);
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        for (int& filler : mFillers) {
            // Non-blocking, because a connect that finds the queue full would otherwise hold up
            // the constructor.
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // Lets the fillers' handshakes finish, so that the queue is full before the test connects.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The fillers stay open until here; closing them earlier could make room for the connection
    // under test.
    ~SilentHost() {
        for (int filler : mFillers) ::close(filler);
        ::close(mListener);
    }
    int Port() const { return mPort; }

private:
    int mListener = -1;
    int mFillers[4] = {-1, -1, -1, -1};
    int mPort = 0;
};

TEST_F(NetGameMgrTest, AHostThatNeverAnswersFailsOnTheEleventhTimerRun) {
    SilentHost host;
    ConnectTo(host.Port());
    // The two runs add up to 11.1 seconds of game time: 9.9 stops short of the tenth timer run,
    // and 1.2 more takes it past the eleventh, where the failure is reported.
    RunForGameTime(9.9);
    EXPECT_EQ(Events(), "") << "no event before ten seconds";
    EXPECT_GE(Socket().ConnectTimer()->tick, 9) << "the timer runs once a second meanwhile";
    RunForGameTime(1.2);
    EXPECT_EQ(Events(), "connectfailed") << "the event by eleven seconds";
    EXPECT_TRUE(log.Contains("connect failed: TIMEOUT!"));
    EXPECT_EQ(Eval("net:IsConnected()"), "false");
}

TEST_F(NetGameMgrTest, AFailingNameResolutionFailsAtOnce) {
    // No port has the number -1, so the attempt fails without a server. A single frame delivers
    // the event, where the time-out needs eleven seconds of game time.
    Run("net:Connect('127.0.0.1', -1)");
    RunFrames(1);
    EXPECT_EQ(Events(), "connectfailed");
    EXPECT_TRUE(log.Contains("connect failed: "));
}

TEST_F(NetGameMgrTest, ALocalDisconnectEndsWithOneExceptionAsTheOutstandingReadFails) {
    GameServer server;
    ConnectTo(server.Port());
    auto peer = server.Accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
    Run("net:Disconnect()");
    // The state changes within the Disconnect call, before a frame has run; the event follows
    // later. A local close ends in "exception", while a close by the server gives "disconnected".
    EXPECT_EQ(Eval("net:IsConnected()"), "false");
    EXPECT_EQ(EventsAfterWaitingFor("connected exception"), "connected exception");
    EXPECT_TRUE(peer->WaitForClose());
}

TEST_F(NetGameMgrTest, ANewConnectSilencesTheOldConnectionAndStartsWithAnEmptyReceiveBuffer) {
    GameServer first, second;
    ConnectTo(first.Port());
    auto old = first.Accept();
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(EventsAfterWaitingFor("connected"), "connected");
    // The prefix announces ten bytes and only three follow. The seven of "defghij" sent later
    // would make the frame whole, so a receive buffer or a reader that outlived the new Connect
    // would show up as an extra message.
    old->Send(std::string("\x00\x0A"
                          "abc",
                          5)); // an incomplete frame left in the old receive buffer
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ConnectTo(second.Port());
    auto fresh = second.Accept();
    ASSERT_NE(fresh, nullptr);
    old->Send("defghij"); // would complete the old frame
    old->Close();
    fresh->SendFrame(std::string_view("new"));
    // The second "connected" belongs to the new connection. No "disconnected" stands between the
    // two, although the old server closed.
    EXPECT_EQ(EventsAfterWaitingFor("connected connected " + Msg("new")), "connected connected " + Msg("new"));
    // The condition is never true, so this runs for its full time and gives a late event of the
    // old connection the chance to appear.
    RunUntil([] { return false; }, 0.2);
    EXPECT_EQ(Events(), "connected connected " + Msg("new")) << "nothing of the old connection arrives";
}

TEST_F(NetGameMgrTest, AScriptErrorInAHandlerEndsThatFramesDeliveryOnly) {
    // The script queues the events itself, so no socket is involved. Code 104 is a message and
    // 101, used further down, is a completed connect.
    Run("network.onmessage = function(bytes) events[#events + 1] = bytes if bytes == 'bad' then error('handler broke') "
        "end end\n"
        "for _, text in ipairs({'a', 'bad', 'c'}) do NetGameMgr.AddEvent(104, ByteBuffer.New(text)) end");
    // The handler records its payload before it raises, so "bad" is listed. It is not delivered
    // again: the next frame starts with "c".
    RunFrames(1);
    EXPECT_EQ(Events(), "a bad");
    EXPECT_TRUE(log.Contains("handler broke"));
    RunFrames(1);
    EXPECT_EQ(Events(), "a bad c");
}

TEST_F(NetGameMgrTest, AFailureMidRunLeavesTheRestInOrderForTheNextFrame) {
    // A script error, and a message whose buffer cannot be read (a write buffer), each end the frame's
    // delivery after that event; what follows, of any code, comes next frame in its order.
    struct FailureCase {
        const char* name;
        const char* failingEvent;
        const char* firstFrame;
        const char* logged;
    };
    // ByteBuffer.New() without bytes makes a write buffer. Reading it fails before the handler is
    // called, so that row's first frame records only "a", while the raising handler has already
    // recorded "bad".
    const FailureCase cases[] = {
        {"a handler raising", "NetGameMgr.AddEvent(104, ByteBuffer.New('bad'))", "a bad", "handler broke"},
        {"an unreadable buffer", "NetGameMgr.AddEvent(104, ByteBuffer.New())", "a", "this is a write buffer"},
    };
    for (const auto& c : cases) {
        // Both rows share one script state, so the event list and the handler are set anew for
        // each.
        Run("events = {}\n"
            "network.onmessage = function(bytes) events[#events + 1] = bytes if bytes == 'bad' then "
            "error('handler broke') end end\n"
            "NetGameMgr.AddEvent(104, ByteBuffer.New('a'))\n" +
            std::string(c.failingEvent) +
            "\nNetGameMgr.AddEvent(101, nil) NetGameMgr.AddEvent(104, ByteBuffer.New('c'))");
        RunFrames(1);
        EXPECT_EQ(Events(), c.firstFrame) << c.name;
        EXPECT_TRUE(log.Contains(c.logged)) << c.name;
        // Left are the 101 and the message "c". The failing event itself has been taken off the
        // queue, or it would fail again in every frame.
        EXPECT_EQ(Queue().Count(), 2u) << c.name;
        RunFrames(1);
        EXPECT_EQ(Events(), std::string(c.firstFrame) + " connected c") << c.name;
        EXPECT_EQ(Queue().Count(), 0u) << c.name;
    }
}

TEST_F(NetGameMgrTest, EachEventSeesTheHandlerAsTheEventBeforeLeftIt) {
    // The handlers are looked up for every event, also within one frame's delivery.
    Run("network.onmessage = function(bytes) events[#events + 1] = 'first:' .. bytes "
        "network.onmessage = function(b) events[#events + 1] = 'second:' .. b network.onmessage = nil end end\n"
        "for _, text in ipairs({'a', 'b', 'c'}) do NetGameMgr.AddEvent(104, ByteBuffer.New(text)) end\n"
        "NetGameMgr.AddEvent(101, nil)");
    RunFrames(1);
    EXPECT_EQ(Events(), "first:a second:b connected");
    EXPECT_TRUE(log.Contains("Lua function 'network.onmessage' not found")) << "the third message finds no handler";
    EXPECT_EQ(Queue().Count(), 0u);
    // Replaces the whole table, not just the handler, so the lookup has to cope with a global that
    // cannot be indexed for onmessage.
    Run("network = 5 NetGameMgr.AddEvent(104, ByteBuffer.New('d'))");
    RunFrames(1);
    EXPECT_EQ(Queue().Count(), 0u) << "a global network that is no table: consumed without a call";
    Run("network = {onmessage = 7} NetGameMgr.AddEvent(104, ByteBuffer.New('e'))");
    RunFrames(1);
    EXPECT_TRUE(log.Contains("Lua value 'network.onmessage' is not a function (it is a number)"));
    EXPECT_EQ(Events(), "first:a second:b connected");
}

TEST_F(NetGameMgrTest, EventsOfOtherCodesAreDroppedWithoutACall) {
    // The unknown codes are queued first, so the two known events arrive only if 0 and 200 are
    // passed over without ending the delivery.
    Run("NetGameMgr.AddEvent(0, nil) NetGameMgr.AddEvent(200, ByteBuffer.New('x'))\n"
        "NetGameMgr.AddEvent(101, nil) NetGameMgr.AddEvent(104, ByteBuffer.New('ok'))");
    RunFrames(1);
    EXPECT_EQ(Events(), "connected " + Msg("ok"));
    EXPECT_EQ(Queue().Count(), 0u);
}

TEST_F(NetGameMgrTest, AHandlerMayAddEventsThatArriveInTheSameFrame) {
    // The message is queued while the 101 is being delivered. One frame brings both, so the
    // delivery goes on to events added after it began.
    Run("network.onconnected = function() events[#events + 1] = 'connected' NetGameMgr.AddEvent(104, "
        "ByteBuffer.New('later')) end\n"
        "NetGameMgr.AddEvent(101, nil)");
    RunFrames(1);
    EXPECT_EQ(Events(), "connected " + Msg("later"));
}

TEST_F(NetGameMgrTest, GetIPAndTheHardwareAddressRule) {
    EXPECT_EQ(Eval("net:GetIP('127.0.0.1')"), "127.0.0.1");
    using engine::NetworkInterface;
    auto Interface = [](const char* name, std::vector<uint8_t> hardware) {
        NetworkInterface entry;
        entry.name = name;
        entry.hardwareAddress = std::move(hardware);
        return entry;
    };
    struct MacCase {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        std::string expected;
    };
    // The address is written as two upper-case hex digits a byte without separators: 0A 1b 00
    // becomes "0A1B00". An interface without an address is passed over unless it is en0, which
    // gives an empty result even though eth1 behind it has one.
    const MacCase cases[] = {
        {"no interfaces", {}, ""},
        {"the first without an address, the second with one",
         {Interface("lo", {}), Interface("eth0", {0x0A, 0x1b, 0, 0xFF, 2, 3})},
         "0A1B00FF0203"},
        {"en0 ends the walk even without an address",
         {Interface("en0", {}), Interface("eth1", {1, 2, 3, 4, 5, 6})},
         ""},
    };
    // The interfaces are passed in as a list, so the result does not depend on the hardware of the
    // machine running the test.
    for (const auto& c : cases) EXPECT_EQ(NetGameMgr::GetMacAddress(c.interfaces), c.expected) << c.name;
}

} // namespace
} // namespace skiff::host::testing
