// Web requests against a real HTTP server on loopback: results, form encoding, atomic downloads, and
// every server fault ending in the right flags with no target file left behind.
#include "engine/io/WebRequest.h"

#include "engine/crypto/Digest.h"
#include "engine/loop/EngineContext.h"

#include "support/ContentServer.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace skiff::engine {
namespace {

using namespace std::chrono_literals;
using test::ContentServer;
using test::Fault;
using test::ScratchFolder;

// Long enough for any healthy request on loopback, short enough to fail a hung test quickly.
constexpr auto FINISH_LIMIT = 10s;

// Makes repeatable test content in which misplaced data shows. The i * 7 part alone would repeat
// every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is (1792 + 1) & 0xff = 1. The
// whole sequence repeats only after 256 * 251 = 64256 bytes. Zero bytes occur in it, which also
// catches code that treats a body as a C string. Two patterns of different size share the same
// beginning, so only their length tells them apart.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Waits for the request and records a failure if it is still running at the limit. The ASSERT
// returns from this helper only, not from the calling test, so the caller's next lines run even
// after a time-out.
void Finish(const WebRequest& request) {
    ASSERT_TRUE(request.Wait(FINISH_LIMIT)) << request.Url() << " did not finish";
}

// A listening socket that never accepts: connections complete in the kernel, but nobody ever answers.
class SilentListener {
public:
    // Opens the socket in the constructor, so the port is known as soon as the object exists. The
    // backlog limits how many finished handshakes the kernel queues, which the connect time-out
    // case uses by passing 0.
    explicit SilentListener(int backlog = 16) {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and the kernel picks a free port; test runs side by side do not
        // collide.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // listen is tried only if bind worked. A problem is recorded with ADD_FAILURE because the
        // fatal ASSERT macros cannot be used in a constructor.
        if (::bind(mSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(mSocket, backlog) != 0)
            ADD_FAILURE() << "cannot listen";
        ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
        // getsockname has just overwritten the address with the bound one, so this is the port the
        // kernel chose, turned from network into host byte order.
        mPort = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(mSocket); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + "/" + path; }
    int Port() const { return mPort; }

private:
    int mSocket = -1;
    // In host byte order; code that fills a sockaddr_in from it has to apply htons again.
    int mPort = 0;
};

// Gives each case its own server and empty folder. Members are destroyed in reverse order, so the
// folder goes first, then the server, and the context last. Requests that are locals of a test
// body are gone before any of them, though their transfers may still be winding down on the web
// thread.
class WebRequestTest : public ::testing::Test {
protected:
    // The default limits a case sets end with it.
    EngineContext context;
    ContentServer server;
    ScratchFolder folder;
};

// ---- Results ----

TEST_F(WebRequestTest, GetReturnsTextAndExactBytes) {
    // Set under the plain path, while the request below adds a query; the server must find the
    // file without it.
    server.SetFile("config.txt", "GameVersion@1\nAddAsset@0\n");
    std::string binary = Pattern(70000);
    server.WriteFile("res/data.bin", binary);

    auto text = WebRequest::Get(server.Url("config.txt?r=1700000000123"));
    auto bytes = WebRequest::Get(server.Url("res/data.bin"));
    Finish(text);
    Finish(bytes);

    EXPECT_FALSE(text.Failed()) << text.Error();
    EXPECT_EQ(text.ResponseCode(), 200);
    EXPECT_EQ(text.Text(), "GameVersion@1\nAddAsset@0\n");
    EXPECT_EQ(text.Error(), "");
    ASSERT_FALSE(bytes.Failed()) << bytes.Error();
    // Compared as whole strings with their lengths, so zero bytes inside the body count like any
    // others.
    EXPECT_EQ(std::string(bytes.Bytes().begin(), bytes.Bytes().end()), binary);
    EXPECT_EQ(bytes.DownloadedBytes(), binary.size());
    EXPECT_FLOAT_EQ(bytes.DownloadProgress(), 1.0f);

    auto log = server.Requests();
    ASSERT_EQ(log.size(), 2u);
    // The two requests run at the same time and may reach the server in either order, so the
    // targets are compared as a set.
    std::set<std::string> targets{log[0].target, log[1].target};
    EXPECT_TRUE(targets.count("/config.txt?r=1700000000123"));
    // The log keeps the query as part of the target, but the count goes by path alone.
    EXPECT_EQ(server.RequestCount("config.txt"), 1u);
}

TEST_F(WebRequestTest, PostFormSendsEncodedFieldsInOrder) {
    server.SetFile("account/login", "{\"ok\":1}");
    // Covers a space, the separators & and =, a character of two UTF-8 bytes, the signs +, / and
    // %, and a field without a value.
    FormFields fields{{"data", "a b&c=d"}, {"sign", "\xc3\xbc+/%"}, {"empty", ""}};
    auto request = WebRequest::PostForm(server.Url("account/login"), fields);
    Finish(request);

    ASSERT_FALSE(request.Failed()) << request.Error();
    EXPECT_EQ(request.Text(), "{\"ok\":1}");
    auto log = server.Requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    // A space becomes '+', so a real plus has to become %2B or the two could not be told apart.
    // The two bytes \xc3\xbc are escaped one by one as %C3%BC, and the empty field keeps its name
    // and '='.
    EXPECT_EQ(log[0].body, "data=a+b%26c%3Dd&sign=%C3%BC%2B%2F%25&empty=");
    // The server's own form decoding gets back exactly what was sent.
    auto field = [&](const std::string& key) {
        // The marker keeps a field that never arrived apart from one that arrived empty; the check
        // of "empty" below depends on it.
        auto it = log[0].params.find(key);
        return it == log[0].params.end() ? std::string("<missing>") : it->second;
    };
    EXPECT_EQ(field("data"), "a b&c=d");
    EXPECT_EQ(field("sign"), "\xc3\xbc+/%");
    EXPECT_EQ(field("empty"), "");
}

TEST_F(WebRequestTest, DownloadReplacesTargetOnlyWhenComplete) {
    std::string content = Pattern(300 * 1024);
    server.WriteFile("bundles/ui_main.u3dres", content);
    auto target = folder / "cache/bundles/ui_main.u3dres";
    // An older file is already in place, so the download has to replace it rather than just create
    // it.
    folder.Write("cache/bundles/ui_main.u3dres", "old version");

    auto request = WebRequest::Download(server.Url("bundles/ui_main.u3dres"), target);
    Finish(request);

    ASSERT_FALSE(request.Failed()) << request.Error();
    EXPECT_EQ(folder.Read("cache/bundles/ui_main.u3dres"), content);
    // The body is collected in a .part file beside the target. None may remain once the request is
    // done.
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_EQ(request.DownloadedBytes(), content.size());
    // The body went to disk, so the request offers no text even after a success.
    EXPECT_TRUE(request.Text().empty());

    // A folder that does not exist yet is created for the target.
    auto fresh = WebRequest::Download(server.Url("bundles/ui_main.u3dres"), folder / "new/deep/file.u3dres");
    Finish(fresh);
    EXPECT_FALSE(fresh.Failed()) << fresh.Error();
    EXPECT_EQ(folder.Read("new/deep/file.u3dres"), content);
}

TEST_F(WebRequestTest, EmptyBodyDownloadCreatesEmptyFile) {
    server.SetFile("empty.txt", "");
    // No body byte ever arrives, so creating the target must not depend on a first write.
    auto request = WebRequest::Download(server.Url("empty.txt"), folder / "empty.txt");
    Finish(request);
    ASSERT_FALSE(request.Failed()) << request.Error();
    EXPECT_TRUE(std::filesystem::exists(folder / "empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(folder / "empty.txt"), 0u);
}

// ---- Faults ----

struct FaultCase {
    const char* name;
    Fault fault;
    // True expects IsNetworkError, false expects IsHttpError; the case below requires exactly one
    // of the two to be set.
    bool networkError;
    long responseCode; // the last status seen, 0 for none
};

TEST_F(WebRequestTest, EveryServerFaultFailsWithTheRightFlagsAndNoTargetFile) {
    // A complete answer with a bad status is an HTTP error. An answer that breaks off, lies about
    // its length or stalls is a network error even when its status line said 200, so a status of
    // 200 alone does not mean success. Only the dropped connection ends before a status is seen,
    // hence its 0.
    const FaultCase cases[] = {
        {"404", Fault::Status(404), false, 404},
        {"500", Fault::Status(500), false, 500},
        {"503", Fault::Status(503), false, 503},
        {"cut-short", Fault::CutShort(), true, 200},
        {"wrong-length", Fault::WrongLength(), true, 200},
        {"dropped", Fault::Drop(), true, 0},
        {"stalled", Fault::Stall(), true, 200},
        {"stalled-halfway", Fault::StallHalfway(), true, 200},
    };
    std::string content = Pattern(100 * 1024);
    WebRequestOptions options;
    // Lets the two stalling cases end well within FINISH_LIMIT.
    options.stallTimeout = 300ms;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = std::string("files/") + c.name + ".bin";
        server.SetFile(path, content);
        server.SetFault(path, c.fault);
        auto target = folder / "cache" / (std::string(c.name) + ".bin");
        // Puts an earlier version at the target, so that a failed download which touches it is
        // noticed.
        folder.Write("cache/" + std::string(c.name) + ".bin", "previous");

        // The same fault has to hit both requests, which is why the faults in the table are not
        // limited with Times.
        auto download = WebRequest::Download(server.Url(path), target, options);
        auto get = WebRequest::Get(server.Url(path), options);
        Finish(download);
        Finish(get);

        // A download and a plain get must report a fault in the same way.
        for (const WebRequest* request : {&download, &get}) {
            EXPECT_TRUE(request->Failed());
            EXPECT_EQ(request->IsNetworkError(), c.networkError) << request->Error();
            EXPECT_EQ(request->IsHttpError(), !c.networkError) << request->Error();
            EXPECT_FALSE(request->Error().empty());
            EXPECT_EQ(request->ResponseCode(), c.responseCode) << request->Error();
            // Checked for network errors only: part of a body must not be passed off as text. For
            // an HTTP error the text is left open here.
            if (c.networkError) {
                EXPECT_TRUE(request->Text().empty());
            }
        }
        // Still the earlier content: a failure neither replaces nor deletes what was there.
        EXPECT_EQ(folder.Read("cache/" + std::string(c.name) + ".bin"), "previous");
        EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    }
}

TEST_F(WebRequestTest, FailNextServesAfterTheFailuresAreUsedUp) {
    server.SetFile("filever.txt", "a|0123|1\n");
    // The next two requests for this path get 503 and the third gets the file.
    server.FailNext("filever.txt", 2, 503);
    std::vector<long> codes;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The query differs on each attempt, yet the failures are used up by path, so the changing
        // address does not start a new count.
        auto request = WebRequest::Get(server.Url("filever.txt?r=" + std::to_string(attempt)));
        Finish(request);
        codes.push_back(request.ResponseCode());
        EXPECT_EQ(request.IsHttpError(), attempt < 2);
    }
    EXPECT_EQ(codes, (std::vector<long>{503, 503, 200}));
    // Answers with a failure status count as requests too: 2 failed + 1 served = 3.
    EXPECT_EQ(server.RequestCount("filever.txt"), 3u);
}

TEST_F(WebRequestTest, RefusedServerIsNetworkErrorAndRecoversOnSamePort) {
    server.SetFile("config.txt", "x@1");
    auto before = WebRequest::Get(server.Url("config.txt"));
    Finish(before);
    ASSERT_FALSE(before.Failed()) << before.Error();

    // The first request left a connection to reuse; refusing must close that one too.
    ASSERT_TRUE(server.SetRefusing(true).Ok());
    auto refused = WebRequest::Get(server.Url("config.txt"));
    Finish(refused);
    EXPECT_TRUE(refused.IsNetworkError());
    // No connection was made, so there is no status to report.
    EXPECT_EQ(refused.ResponseCode(), 0);

    ASSERT_TRUE(server.SetRefusing(false).Ok());
    auto after = WebRequest::Get(server.Url("config.txt"));
    Finish(after);
    EXPECT_FALSE(after.Failed()) << after.Error();
    // Counts the requests before and after; the refused one never reached the server's log.
    EXPECT_EQ(server.RequestCount("config.txt"), 2u);
}

TEST_F(WebRequestTest, UnsupportedUrlsAreNetworkErrors) {
    // A bad address is reported through the request like any failed transfer: it still finishes,
    // so callers need no separate check before they wait.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "not a url", ""}) {
        SCOPED_TRACE(url);
        auto request = WebRequest::Get(url);
        Finish(request);
        EXPECT_TRUE(request.IsNetworkError());
        EXPECT_TRUE(request.Text().empty());
    }
}

TEST_F(WebRequestTest, BodyOverTheLimitIsRefused) {
    server.SetFile("big.bin", Pattern(5000));
    WebRequestOptions options;
    // A fifth of the 5000-byte body, so the limit is passed long before the end.
    options.maxBodyBytes = 1000;
    auto get = WebRequest::Get(server.Url("big.bin"), options);
    auto download = WebRequest::Download(server.Url("big.bin"), folder / "big.bin", options);
    Finish(get);
    Finish(download);
    EXPECT_TRUE(get.IsNetworkError());
    // The first 1000 bytes are not handed out as a shortened result, in memory or on disk.
    EXPECT_TRUE(get.Text().empty());
    EXPECT_TRUE(download.IsNetworkError());
    EXPECT_FALSE(std::filesystem::exists(folder / "big.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "big.bin.part"));
}

TEST_F(WebRequestTest, ExpectedLengthAndDigestAreCheckedAsTheBodyStreams) {
    const std::string body = Pattern(5000);
    server.SetFile("file.bin", body);
    server.SetFile("next.bin", "the next answer");
    struct Case {
        const char* what;
        // Empty means the request is sent without an expected length.
        std::optional<uint64_t> expected;
        // Empty means the server answers normally, so a failure then comes from the expectation
        // alone.
        std::optional<Fault> fault;
        bool succeeds;
    };
    // The file has 5000 bytes throughout. With a healthy server, an expectation of 4000 or 6000
    // must fail in the same way, so a mismatch counts in both directions.
    const Case cases[] = {
        {"the expected length", 5000, std::nullopt, true},
        {"no expectation", std::nullopt, std::nullopt, true},
        {"a list that says less", 4000, std::nullopt, false},
        {"a list that says more", 6000, std::nullopt, false},
        {"a short length on a kept connection", 5000, Fault::ShortLength().Times(1), false},
        {"a body that never ends", 5000, Fault::Endless().Times(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The faults are limited to one answer, so the download uses the fault up and the
        // following rows meet a normal server again.
        if (c.fault) server.SetFault("file.bin", *c.fault);
        WebRequestOptions options;
        options.expectedBytes = c.expected;
        options.hashBody = true;
        auto download = WebRequest::Download(server.Url("file.bin"), folder / "file.bin", options);
        Finish(download);
        EXPECT_EQ(download.Failed(), !c.succeeds) << download.Error();
        // A wrong length is the fault of the answer, not of this machine's disk, so it must not be
        // flagged as local.
        EXPECT_FALSE(download.IsLocalError());
        EXPECT_EQ(std::filesystem::exists(folder / "file.bin"), c.succeeds);
        EXPECT_FALSE(std::filesystem::exists(folder / "file.bin.part"));
        // The digest is given only for a complete body. After a failure it is empty, never the
        // digest of the part that arrived.
        EXPECT_EQ(download.Md5(), c.succeeds ? Md5Hex(std::string_view(body)) : "");
        // Clears the way for the next row, whose existence check would otherwise see this file.
        // Removing a file that is not there is no error.
        std::filesystem::remove(folder / "file.bin");
        // Whatever the last answer left on the connection is never read as the next one.
        auto next = WebRequest::Get(server.Url("next.bin"));
        Finish(next);
        EXPECT_EQ(next.Text(), "the next answer") << next.Error();
    }
}

TEST_F(WebRequestTest, ShortLengthWithoutAnExpectationNeverSpillsIntoTheNextAnswer) {
    server.SetFile("a.txt", Pattern(1000));
    server.SetFile("b.txt", "b");
    server.SetFault("a.txt", Fault::ShortLength().Times(1));
    // The outcome of this request is not checked, as without an expected length it cannot know
    // that the answer was wrong. Only the request after it has to come out right.
    auto first = WebRequest::Get(server.Url("a.txt"));
    Finish(first);
    auto second = WebRequest::Get(server.Url("b.txt"));
    Finish(second);
    EXPECT_EQ(second.Text(), "b") << second.Error();
}

TEST_F(WebRequestTest, FilesThatCannotBeWrittenAreLocalErrors) {
    server.SetFile("f.bin", "bytes");
    folder.Write("plain", "a file where a folder should be");
    // Two ways to fail on disk: a parent that is a plain file and cannot hold entries, and a name
    // of 300 characters, over the 255 that common Linux file systems allow.
    const std::filesystem::path targets[] = {folder / "plain" / "f.bin", folder / std::string(300, 'n')};
    for (const auto& target : targets) {
        auto download = WebRequest::Download(server.Url("f.bin"), target);
        Finish(download);
        EXPECT_TRUE(download.IsLocalError()) << target << ": " << download.Error();
    }
    // The contrast: here the target could be written and the server is at fault, so the failure
    // must not count as local.
    auto refused = WebRequest::Download(server.Url("missing.bin"), folder / "missing.bin");
    Finish(refused);
    EXPECT_FALSE(refused.IsLocalError());
}

TEST_F(WebRequestTest, SequentialRequestsReuseOneConnection) {
    server.SetFile("a.txt", "a");
    for (int i = 0; i < 5; ++i) {
        auto request = WebRequest::Get(server.Url("a.txt?r=" + std::to_string(i)));
        // Waiting here leaves the connection idle before the next request starts; overlapping
        // requests could need a second one.
        Finish(request);
        ASSERT_FALSE(request.Failed()) << request.Error();
    }
    std::set<int> ports;
    // A new connection would normally come from another client port, so a single port across the
    // five requests shows that one connection carried them.
    for (const auto& served : server.Requests()) ports.insert(served.remotePort);
    EXPECT_EQ(ports.size(), 1u);
}

TEST_F(WebRequestTest, ManyConcurrentDownloadsAllArriveIntact) {
    constexpr int COUNT = 24;
    auto name = [](int i) { return std::string("f").append(std::to_string(i)); };
    std::vector<std::string> contents;
    std::vector<WebRequest> requests;
    for (int i = 0; i < COUNT; ++i) {
        // Sizes run from 10000 to 10000 + 23 * 997 = 32931 bytes. As patterns share their
        // beginning, the distinct lengths are what reveals two swapped files.
        contents.push_back(Pattern(10000 + static_cast<size_t>(i) * 997));
        server.SetFile(name(i), contents.back());
    }
    // Starts them all before the first wait, so they overlap. The vector may move its elements as
    // it grows, so a request has to survive that while its transfer runs.
    for (int i = 0; i < COUNT; ++i) requests.push_back(WebRequest::Download(server.Url(name(i)), folder / name(i)));
    for (int i = 0; i < COUNT; ++i) {
        Finish(requests[i]);
        EXPECT_FALSE(requests[i].Failed()) << requests[i].Error();
        EXPECT_EQ(folder.Read(name(i)), contents[i]);
    }
}

// Downloads where each even one, once done, starts the next from its done callback on a web thread.
// Shared, so a callback that runs after a failed test has returned still finds it.
struct DownloadChain : std::enable_shared_from_this<DownloadChain> {
    // Filled before the first Start and only read afterwards, which is why this and targets need
    // no lock.
    std::vector<std::string> urls;
    std::vector<std::filesystem::path> targets;
    std::mutex mutex;
    // One slot per download, empty until that download has been started. It must be sized before
    // the first Start and not resized later, because the test keeps a pointer to an element after
    // releasing the lock.
    std::vector<std::optional<WebRequest>> requests; // guarded by mutex

    // Starts one download and stores its request. The test thread calls this for even indexes, and
    // the done callback of an even download calls it for the odd one that follows, so two threads
    // can be in here at once.
    void Start(size_t index) {
        WebRequestOptions options;
        // Lanes past the last wrap around.
        options.lane = static_cast<unsigned>(index) * 3;
        options.hashBody = true;
        // Even indexes chain and odd ones do not, so no download is started twice: 0 starts 1, 2
        // starts 3, and with 20 entries 18 starts 19. The bound keeps a last even index from
        // reaching past the end.
        if (index + 1 < urls.size() && index % 2 == 0)
            options.onDone = [self = shared_from_this(), index] { self->Start(index + 1); };
        auto request = WebRequest::Download(urls[index], targets[index], options);
        // Taken only after the download was started, which may already be finished by now. Its
        // callback can then store index + 1 before this slot is filled; that does no harm, since
        // each call fills only its own slot.
        std::lock_guard lock(mutex);
        requests[index].emplace(std::move(request));
    }
    // Tells whether a slot is filled, under the same lock the web thread uses to fill it. It says
    // nothing about the download being finished.
    bool Started(size_t index) {
        std::lock_guard lock(mutex);
        return requests[index].has_value();
    }
};

TEST_F(WebRequestTest, DownloadsSpreadOverLanesArriveIntactAndChainAcrossThem) {
    constexpr size_t COUNT = 20;
    auto chain = std::make_shared<DownloadChain>();
    std::vector<std::string> contents;
    for (size_t i = 0; i < COUNT; ++i) {
        std::string name = "lane" + std::to_string(i);
        contents.push_back(Pattern(20000 + i * 1013));
        server.SetFile(name, contents.back());
        chain->urls.push_back(server.Url(name));
        chain->targets.push_back(folder / name);
    }
    // Has to come before the first Start, which writes into these slots.
    chain->requests.resize(COUNT);
    // Only the even half is started here; the odd half depends on the callbacks.
    for (size_t i = 0; i < COUNT; i += 2) chain->Start(i);
    for (size_t i = 0; i < COUNT; ++i) {
        // Finish cannot be used yet, as an odd request may not exist, so its slot is polled first.
        // The limit is taken anew for each index.
        auto deadline = std::chrono::steady_clock::now() + FINISH_LIMIT;
        while (!chain->Started(i) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(chain->Started(i)) << "request " << i << " was never chained";
        const WebRequest* started = nullptr;
        {
            // Not held while waiting: a done callback takes it to store the request it chains.
            std::lock_guard lock(chain->mutex);
            // The pointer outlives the lock: the vector is no longer resized and a slot is filled
            // just once.
            started = &*chain->requests[i];
        }
        const WebRequest& request = *started;
        Finish(request);
        EXPECT_FALSE(request.Failed()) << request.Error();
        // The digest covers the bytes as they streamed and the file read covers what reached the
        // disk, so damage on either way shows.
        EXPECT_EQ(request.Md5(), Md5Hex(std::string_view(contents[i])));
        EXPECT_EQ(folder.Read(chain->targets[i].filename().string()), contents[i]);
    }
}

TEST_F(WebRequestTest, KeptPartFileHoldsTheBodyAndLeavesTheTargetAlone) {
    std::string content = Pattern(70000);
    server.WriteFile("kept.bin", content);
    folder.Write("kept.bin", "old version");
    WebRequestOptions options;
    // The finished body stays in the .part file and the step that would replace the target is left
    // out, so putting it in place is up to the caller.
    options.keepPartFile = true;
    options.lane = 2;
    auto request = WebRequest::Download(server.Url("kept.bin"), folder / "kept.bin", options);
    Finish(request);
    ASSERT_FALSE(request.Failed()) << request.Error();
    EXPECT_EQ(folder.Read("kept.bin.part"), content);
    EXPECT_EQ(folder.Read("kept.bin"), "old version");

    // A failure removes the .part file all the same.
    server.SetFault("kept.bin", Fault::CutShort());
    auto failed = WebRequest::Download(server.Url("kept.bin"), folder / "cut.bin", options);
    Finish(failed);
    EXPECT_TRUE(failed.IsNetworkError());
    EXPECT_FALSE(std::filesystem::exists(folder / "cut.bin.part"));
    EXPECT_FALSE(std::filesystem::exists(folder / "cut.bin"));
}

// ---- Time-outs, progress and cancelling ----

TEST_F(WebRequestTest, StallTimeOutEndsARequestNobodyAnswers) {
    SilentListener silent;
    WebRequestOptions options;
    // Only the wait for data is shortened. The kernel completes the connection, so the connect
    // time-out plays no part.
    options.stallTimeout = 300ms;
    auto request = WebRequest::Get(silent.Url("config.txt"), options);
    Finish(request);
    EXPECT_TRUE(request.IsNetworkError());
    // The message tells this time-out apart from a connection failure, which would set the same
    // flag.
    EXPECT_NE(request.Error().find("no data received"), std::string::npos) << request.Error();

    // The process default applies when a request sets none.
    WebRequest::SetDefaultTimeouts(2s, 300ms);
    // Passes no options, so the 300 ms can only come from the defaults just set.
    auto byDefault = WebRequest::Download(silent.Url("x"), folder / "x");
    Finish(byDefault);
    EXPECT_NE(byDefault.Error().find("no data received"), std::string::npos) << byDefault.Error();
    EXPECT_FALSE(std::filesystem::exists(folder / "x.part"));
}

TEST_F(WebRequestTest, TrickleThatNeverStallsEndsAtItsSizeRelativeDeadline) {
    server.SetFile("drip.bin", Pattern(4096));
    // Bytes keep trickling in, so a limit on silence alone would not end this request.
    server.SetFault("drip.bin", Fault::Drip());
    // The base of 1 s grows with the announced size: 4096 / 16384 = 0.25 s more, so this request
    // gets 1.25 s in all.
    WebRequest::SetDefaultDeadline(1s, 16 * 1024);
    auto get = WebRequest::Get(server.Url("drip.bin"));
    Finish(get);
    EXPECT_TRUE(get.IsNetworkError());
    // 1 s plus the announced 4096 bytes at 16 KiB/s; the drip would need 400 s.
    EXPECT_EQ(get.Error(), "no complete answer within 1 s for 4096 bytes");
}

TEST_F(WebRequestTest, ConnectTimeOutEndsAConnectionThatNeverCompletes) {
    // With the accept queue of a never-accepting listener full, the kernel drops further handshakes,
    // so the next connection hangs in connect.
    SilentListener silent(0);
    std::vector<int> fillers;
    // Four connections are meant to overfill a queue made with a backlog of 0.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, or the test itself would hang in connect as soon as the queue is full. The
        // results of connect are ignored, because some of these are expected to stay pending.
        int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(silent.Port()));
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(socket);
    }
    WebRequestOptions options;
    options.connectTimeout = 300ms;
    auto request = WebRequest::Get(silent.Url("config.txt"), options);
    Finish(request);
    // Reached even if the request did not finish, since Finish does not leave the test.
    for (int socket : fillers) ::close(socket);
    EXPECT_TRUE(request.IsNetworkError());
    // The first letter is left out so that both "Connect" and "connect" match.
    EXPECT_NE(request.Error().find("onnect"), std::string::npos) << request.Error();
}

TEST_F(WebRequestTest, ProgressIsReadableWhileTheBodyArrives) {
    std::string content = Pattern(200000);
    server.SetFile("half.bin", content);
    server.SetFault("half.bin", Fault::StallHalfway());
    auto request = WebRequest::Download(server.Url("half.bin"), folder / "half.bin");
    auto deadline = std::chrono::steady_clock::now() + FINISH_LIMIT;
    // Polls because progress has no event to wait for. The deadline keeps a transfer that never
    // gets this far from hanging the test.
    while (request.DownloadedBytes() < content.size() / 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    // The server stops at 100000 of 200000 bytes, so the count stands still and can be compared
    // exactly.
    EXPECT_EQ(request.DownloadedBytes(), content.size() / 2);
    EXPECT_FLOAT_EQ(request.DownloadProgress(), 0.5f);
    EXPECT_FALSE(request.IsDone());
    EXPECT_FALSE(request.Failed());

    // Abort asks for the end and the web thread carries it out, so the wait that follows is still
    // needed.
    request.Abort();
    Finish(request);
    EXPECT_TRUE(request.IsNetworkError());
    // An abort sets the network error flag like a broken transfer; only the text tells them apart.
    EXPECT_EQ(request.Error(), "request aborted");
    EXPECT_FALSE(std::filesystem::exists(folder / "half.bin"));
    // Checked straight after the wait, so the .part file has to be removed before the request
    // counts as done.
    EXPECT_FALSE(std::filesystem::exists(folder / "half.bin.part"));
}

TEST_F(WebRequestTest, DroppingUnfinishedRequestsCancelsThemSafely) {
    server.SetFile("slow.bin", Pattern(50000));
    server.SetFault("slow.bin", Fault::StallHalfway());
    for (int i = 0; i < 8; ++i) {
        auto request = WebRequest::Download(server.Url("slow.bin"), folder / ("slow" + std::to_string(i)));
        // Varies the moment of cancelling: even rounds give the transfer 2 ms to get going, odd
        // rounds drop it right after the start.
        if (i % 2 == 0) std::this_thread::sleep_for(2ms);
        // Leaves scope unfinished: the web thread still holds the state and ends the transfer.
    }
    // Moving over an unfinished request cancels the old one too.
    auto reused = WebRequest::Get(server.Url("slow.bin"));
    // The first request is still stalled when its handle is overwritten, and nothing else refers
    // to it from here.
    reused = WebRequest::Get(server.Url("slow.bin"));
    reused.Abort();
    Finish(reused);

    server.SetFile("after.txt", "still working");
    // Shows that the web thread survived the cancelled transfers and still serves new requests.
    auto after = WebRequest::Get(server.Url("after.txt"));
    Finish(after);
    EXPECT_EQ(after.Text(), "still working");
    // Every cancelled download removed its .part file.
    auto deadline = std::chrono::steady_clock::now() + FINISH_LIMIT;
    // Counts the leftover .part files. The dropped requests have no handle left to wait on, so the
    // folder is polled until the web thread has cleaned up.
    auto partFiles = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            count += entry.path().extension() == ".part";
        return count;
    };
    while (partFiles() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(partFiles(), 0);
}

// Calls the static encoder directly, so it needs neither the server nor the fixture.
TEST(WebRequestForm, EncodesReservedAndNonAsciiBytes) {
    EXPECT_EQ(WebRequest::EncodeForm({}), "");
    EXPECT_EQ(WebRequest::EncodeForm({{"k", "v"}}), "k=v");
    // Names are escaped like values, and an & or = inside a value is escaped too, so it cannot be
    // taken for a separator.
    EXPECT_EQ(WebRequest::EncodeForm({{"a b", "x&y=z"}, {"n", "1"}}), "a+b=x%26y%3Dz&n=1");
    // The marks - . _ * stay as they are, while ~ is escaped. A byte that is not valid UTF-8, such
    // as 0xFF, is escaped like any other, with capital hex digits.
    EXPECT_EQ(WebRequest::EncodeForm({{"t", "-._*~\n\xff"}}), "t=-._*%7E%0A%FF");
}

} // namespace
} // namespace skiff::engine
