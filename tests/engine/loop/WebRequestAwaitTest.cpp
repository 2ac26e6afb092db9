// A routine waiting for a real request on a loopback server.
#include "engine/loop/WebRequestAwait.h"
#include "engine/object/World.h"
#include "support/ContentServer.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Starts a routine that sends a GET request, awaits the request object itself and then writes the
// outcome through pointers into the test. The test runs frames in real time until the text is no
// longer empty, which serves as the signal that the routine has finished.
class Fetcher : public Component {
    SKIFF_COMPONENT(Fetcher)
};

// The address is taken by value because the coroutine outlives the caller's temporary string; a
// reference would dangle after the first wait.
Routine Fetch(std::string url, std::string* text, uint64_t* frameDone, const Clock* clock) {
    WebRequest request = WebRequest::Get(url);
    co_await request;
    *text = request.Failed() ? "failed: " + request.Error() : request.Text();
    *frameDone = clock->FrameCount();
}

TEST(WebRequestAwait, ARoutineResumesOnceTheRequestIsDone) {
    test::ContentServer server;
    server.SetFile("hello.txt", "hello from the server");
    testing::Harness harness;
    auto& fetcher = harness.GetWorld().CreateObject("Fetcher").AddComponent<Fetcher>();
    std::string text;
    uint64_t frameDone = 0;
    fetcher.StartRoutine(Fetch(server.Url("hello.txt"), &text, &frameDone, &harness.GetClock()));
    EXPECT_TRUE(text.empty()) << "the request runs on the web thread, not inside the start";
    // A failed request writes text as well, so an error ends the wait and shows up in the
    // comparison below instead of as a timeout.
    ASSERT_TRUE(harness.RunUntilReal([&] { return !text.empty(); }, 10.0));
    EXPECT_EQ(text, "hello from the server");
    // Frame 1 or later means that a running frame resumed the routine.
    EXPECT_GE(frameDone, 1u);
}

} // namespace
} // namespace skiff::engine
