// The content server's own promises: folder files never served from outside the folder, in-memory
// files first, faults counted down, and a request log with query strings.
#include "support/ContentServer.h"

#include "engine/io/WebRequest.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace skiff::tools {
namespace {

using engine::WebRequest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sends one request exactly as written (no client-side path clean-up) and returns the status line.
std::string RawStatusLine(int port, const std::string& target) {
    // Works on a plain socket because a normal client would tidy paths such as "/../x" before
    // sending them.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // "Connection: close" makes the server end the connection after its answer, so the read
        // loop stops at the end of the data and not at the poll limit.
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        pollfd entry{socket, POLLIN, 0};
        // Bounded: a few reads with a time limit each, enough for a short answer.
        for (int i = 0; i < 50 && ::poll(&entry, 1, 2000) > 0; ++i) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            // Zero means the server closed the connection and a negative value means an error;
            // what arrived until then is kept.
            if (got <= 0) break;
            response.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(socket);
    // Without a line end, find returns npos and the whole text is returned; after a failed connect
    // that is an empty string, which matches no expected status line.
    return response.substr(0, response.find("\r\n"));
}

// Sends `bytes` and collects everything the server sends until it closes (bounded in reads and time).
std::string RawExchange(int port, const std::string& bytes) {
    // Unlike RawStatusLine this sends the bytes untouched, without adding a request line or
    // headers, and returns all answers found on the connection.
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    std::string response;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char buffer[4096];
        pollfd entry{socket, POLLIN, 0};
        // The 8 second limit is longer than the 5 seconds the server keeps an idle connection
        // open, so a late close is still seen here.
        for (int i = 0; i < 50 && ::poll(&entry, 1, 8000) > 0; ++i) {
            ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            response.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(socket);
    return response;
}

size_t Occurrences(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    // Moves on by one character, so overlapping matches count too: "aa" occurs twice in "aaa".
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++count;
    return count;
}

// Folds each outcome into one string, so a test can compare content and failures alike: a missing
// file gives "<404>", a served one its text.
std::string Fetch(const test::ContentServer& server, const std::string& path) {
    auto request = WebRequest::Get(server.Url(path));
    if (!request.Wait(10s)) return "<timed out>";
    if (request.Failed()) return "<" + std::to_string(request.ResponseCode()) + ">";
    return request.Text();
}

TEST(ContentServer, ServesItsFolderButNothingOutsideIt) {
    test::ScratchFolder outside;
    outside.Write("secret.txt", "secret");
    test::ContentServer server;
    server.WriteFile("Setup/GameSetting.xml", "<gameconfig/>");
    EXPECT_EQ(Fetch(server, "Setup/GameSetting.xml"), "<gameconfig/>");

    // The name of the other scratch folder, used below to build paths that climb out of the served
    // folder and into that one.
    std::string sibling = outside.Path().filename().string();
    // The targets try the climb plainly and with escapes: %2e is a dot, %2f a slash and %5c a
    // backslash. The last one stays inside, but its doubled slash is not accepted as another
    // spelling of the file.
    for (const std::string& target :
         {"/../" + sibling + "/secret.txt", "/%2e%2e/" + sibling + "/secret.txt",
          "/Setup/..%2f..%2f" + sibling + "%2fsecret.txt", std::string("/Setup%5c..%5c..%5csecret.txt"),
          std::string("/Setup//GameSetting.xml")}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(RawStatusLine(server.Port(), target), "HTTP/1.1 404 Not Found");
    }
    // The same raw sender gets 200 for the plain path, so the 404 answers above come from the
    // targets and not from how they are sent.
    EXPECT_EQ(RawStatusLine(server.Port(), "/Setup/GameSetting.xml"), "HTTP/1.1 200 OK");
}

TEST(ContentServer, LinksLeadingOutOfTheFolderAreNotServed) {
    test::ScratchFolder outside;
    outside.Write("secret.txt", "secret");
    test::ContentServer server;
    server.WriteFile("inside.txt", "inside");
    // Three links: to a file outside, to a folder outside, and to a file inside. The second shows
    // that a link in the middle of a path is followed for the check as well.
    fs::create_symlink(outside / "secret.txt", server.Folder() / "leak.txt");
    fs::create_symlink(outside.Path(), server.Folder() / "leakdir");
    fs::create_symlink(server.Folder() / "inside.txt", server.Folder() / "alias.txt");
    EXPECT_EQ(Fetch(server, "leak.txt"), "<404>");
    EXPECT_EQ(Fetch(server, "leakdir/secret.txt"), "<404>");
    EXPECT_EQ(Fetch(server, "alias.txt"), "inside") << "a link that stays inside is served";
}

TEST(ContentServer, MalformedRequestIsAnsweredOnceAndTheConnectionClosed) {
    test::ContentServer server;
    server.WriteFile("a.txt", "a");
    // The second text has blank lines after its broken first line; a server that read on would
    // answer the leftovers as further requests.
    for (const std::string& garbage : {std::string("GARBAGE\r\n\r\n"), std::string("GET\r\n\r\n\r\n\r\n")}) {
        SCOPED_TRACE(garbage);
        std::string response = RawExchange(server.Port(), garbage);
        // Counts status lines in everything received up to the close, so a second answer on the
        // same connection fails the test.
        EXPECT_EQ(Occurrences(response, "HTTP/1.1 "), 1u) << response;
        EXPECT_TRUE(response.starts_with("HTTP/1.1 400")) << response;
    }
    // A new connection still works, so the bad request cost only its own.
    EXPECT_EQ(Fetch(server, "a.txt"), "a");
}

TEST(ContentServer, InMemoryFilesComeBeforeTheFolder) {
    test::ContentServer server;
    server.WriteFile("config.txt", "from disk");
    // Set with a leading slash and removed without one below; both spellings lead to the same
    // entry.
    server.SetFile("/config.txt", "from memory");
    EXPECT_EQ(Fetch(server, "config.txt"), "from memory");
    server.RemoveFile("config.txt");
    EXPECT_EQ(Fetch(server, "config.txt"), "from disk");
    EXPECT_EQ(Fetch(server, "missing.txt"), "<404>");
}

TEST(ContentServer, FaultsCountDownAndTheLogKeepsQueries) {
    test::ContentServer server;
    server.SetFile("a.txt", "a");
    server.SetFile("b.txt", "b");
    // One fault for whatever path comes first, and one for b.txt that lasts two requests. The five
    // fetches below depend on their order.
    server.SetFault(ContentServer::ANY_PATH, Fault::Status(500).Times(1));
    server.SetFault("b.txt", Fault::Status(404).Times(2));

    EXPECT_EQ(Fetch(server, "a.txt?r=1"), "<500>"); // the global fault, used up
    EXPECT_EQ(Fetch(server, "a.txt?r=2"), "a");
    EXPECT_EQ(Fetch(server, "b.txt"), "<404>"); // a path fault wins over the global one
    EXPECT_EQ(Fetch(server, "b.txt"), "<404>");
    EXPECT_EQ(Fetch(server, "b.txt"), "b");

    // Faulted requests are logged like the others, so all five fetches appear here.
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 5u);
    // The target keeps the query string, while the path used for faults and counts does not.
    EXPECT_EQ(log[0].target, "/a.txt?r=1");
    EXPECT_EQ(log[0].path, "/a.txt");
    EXPECT_EQ(log[0].status, 500);
    EXPECT_EQ(log[1].params.find("r")->second, "2");
    EXPECT_EQ(log[4].status, 200);
    EXPECT_EQ(server.RequestCount("/b.txt"), 3u);
    EXPECT_EQ(server.TotalRequests(), 5u);
    server.ClearRequests();
    EXPECT_EQ(server.TotalRequests(), 0u);
}

TEST(ContentServer, StopReleasesStalledAnswersAtOnce) {
    auto server = std::make_unique<test::ContentServer>();
    // The limits are chosen so that the stop alone can end the request in time: the server would
    // stall for 60 seconds and the client give up after 30, but Wait below allows 10.
    server->SetStallLimit(60s);
    server->SetFile("hang.bin", std::string(1000, 'h'));
    server->SetFault("hang.bin", Fault::Stall());
    engine::WebRequestOptions options;
    options.stallTimeout = 30s;
    auto request = WebRequest::Get(server->Url("hang.bin"), options);
    // Bounded wait until the server has taken the request, then stop it with the answer still stalled.
    for (int i = 0; i < 1000 && server->TotalRequests() == 0; ++i) std::this_thread::sleep_for(5ms);
    // The request is logged before its body is sent, so a count of one means that the handler has
    // run.
    ASSERT_EQ(server->TotalRequests(), 1u);
    // Destroying the server stops it, which has to wake the stalled answer and not wait for its
    // limit.
    server.reset();
    ASSERT_TRUE(request.Wait(10s));
    // The connection ends before the promised 1000 bytes arrive, so the client sees a broken
    // transfer.
    EXPECT_TRUE(request.IsNetworkError());
}

} // namespace
} // namespace skiff::tools
