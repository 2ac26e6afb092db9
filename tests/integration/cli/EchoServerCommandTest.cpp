// `skiff echo-server` as a user runs it: refused command lines with their usage text and exit status, and
// a port that is already taken.
#include "support/SkiffProcess.h"
#include "tools/EchoServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using skiff::test::RunSkiff;
using ::testing::HasSubstr;

// Each test starts the skiff executable as a child process and judges it by exit status and
// printed text. Status 2 stands for a command line that cannot be used, status 1 for a valid one
// whose port cannot be opened.
TEST(SkiffEchoServer, RefusesBadCommandLinesWithItsUsageAndStatusTwo) {
    struct UsageCase {
        const char* arguments;
        const char* complaint;
    };
    const UsageCase cases[] = {
        {"echo-server --port", "--port needs a value"},
        {"echo-server --port 70000", "--port needs a port number from 0 to 65535"},
        {"echo-server --port abc", "--port needs a port number"},
        {"echo-server --close-after 0", "--close-after needs a number of frames above 0"},
        {"echo-server --loud", "unknown argument '--loud'"},
    };
    for (const auto& c : cases) {
        auto run = RunSkiff(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_THAT(run.output, HasSubstr(c.complaint)) << c.arguments;
        EXPECT_THAT(run.output, HasSubstr("usage: skiff echo-server [--port N]")) << c.arguments;
    }
}

TEST(SkiffEchoServer, APortAlreadyTakenFailsWithStatusOne) {
    // The holder listens inside the test process and stays alive to the end of the test, so the
    // child meets an occupied port. Port() is read after Start() has succeeded, which avoids a
    // fixed number that might be busy.
    skiff::tools::EchoServer holder;
    ASSERT_TRUE(holder.Start().Ok());
    auto run = RunSkiff("echo-server --port " + std::to_string(holder.Port()));
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.output, HasSubstr("cannot listen on 127.0.0.1:" + std::to_string(holder.Port())));
}

} // namespace
