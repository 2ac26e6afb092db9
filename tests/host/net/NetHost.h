#pragma once
// A whole host for the network tests: the built-in first scene, the facade and its managers on a fixed
// step, with a main script whose network handlers record every event in the global list `events`
// ("connected", "connectfailed", "disconnected", "exception", "msg:" + the payload in hexadecimal).

#include "support/ScratchFolder.h"

#include "engine/io/Log.h"
#include "host/net/NetGameMgr.h"
#include "host/startup/HostApplication.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace skiff::host::testing {

// "hi" -> "msg:6869".
std::string Msg(std::string_view payload);

class NetHostTest : public ::testing::Test {
protected:
    NetHostTest();
    ~NetHostTest() override;

    NetGameMgr& Net() const;
    SocketClient& Socket() const { return Net().GetSocketClient(); }
    NetEventQueue& Queue() const { return NetGameMgr::Events(); }

    void RunFrames(int count) { mApplication->RunFrames(count); }
    // Runs frames until the game clock has moved on by `seconds` (fixed 1/30 s steps, no real waiting).
    void RunForGameTime(double seconds);
    // Runs frames, sleeping a millisecond of real time between them, until `predicate` holds or
    // `wallSeconds` of real time pass (far above what loopback needs).
    bool RunUntil(const std::function<bool()>& predicate, double wallSeconds = 20);
    // The recorded events joined by spaces.
    std::string Events();
    // Runs frames until the recorded events read `expected` (or the limit passes); returns the events.
    std::string EventsAfterWaitingFor(std::string_view expected, double wallSeconds = 20);

    void Run(std::string_view code);
    std::string ErrorOf(std::string_view code);
    std::string Eval(std::string_view expression);

    engine::LogCapture log;
    skiff::test::ScratchFolder mRoot;
    std::unique_ptr<HostApplication> mApplication;
};

} // namespace skiff::host::testing
