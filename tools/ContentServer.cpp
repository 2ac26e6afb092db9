// The content server: cpp-httplib parses and answers requests, but the connections are run here, so that
// stopping or refusing can close them at once and faults can act on the socket.
#include "tools/ContentServer.h"

#include "engine/io/SafePath.h"
#include "tools/FileTree.h"
#include "tools/HttpConnectionStream.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace skiff::tools {

namespace fs = std::filesystem;
using engine::MakeError;
using engine::Result;

namespace {

// Bounds the log of full requests. The counters are kept apart from it and go on counting past
// this number.
constexpr size_t MAX_LOGGED_REQUESTS = 10000;
// The last request allowed on a connection is answered with the close flag set, so the client is
// told before the connection ends.
constexpr size_t MAX_REQUESTS_PER_CONNECTION = 1000;
// A connection holds its thread for as long as it stays open, so a 49th one waits until another
// ends.
constexpr size_t SERVING_THREADS = 48;
constexpr std::chrono::milliseconds KEEP_ALIVE_LIMIT{5000};
constexpr std::chrono::milliseconds READ_WRITE_LIMIT{5000};
// The longest a stalled answer sleeps before it looks again at its deadline and at the client; a
// stop wakes it sooner.
constexpr std::chrono::milliseconds STALL_CHECK_INTERVAL{20};
constexpr size_t WRONG_LENGTH_EXTRA = 1024;
constexpr size_t SHORT_LENGTH_MISSING = 16;
// The pause after each byte of a dripped answer. With the default stall limit of 10 seconds, about
// 100 bytes get through before it is cut off.
constexpr std::chrono::milliseconds DRIP_INTERVAL{100};
constexpr size_t FLOOD_CHUNK = 64 * 1024;
// 2 GiB. The first factor is a size_t because the product would overflow an int.
constexpr size_t HUGE_LENGTH = size_t{2} * 1024 * 1024 * 1024;

// The connection the current handler answers on. Each serving thread runs one connection at a time, so
// a handler finds its own socket here (to drop it, or to notice that a stalled client left).
thread_local HttpConnectionStream* tCurrentConnection = nullptr;
// Set by the handler: a request httplib answered without calling it (a malformed request line or
// headers) leaves it false, and the connection is closed after that one answer.
thread_local bool tHandled = false;

// Gives a path the one spelling used as a key: "a.txt", "/a.txt" and "//a.txt" all become
// "/a.txt", and an empty path becomes "/". Slashes further inside are left alone.
std::string NormalPath(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string normal;
    normal.reserve(path.size() + 1);
    normal += '/';
    normal += path;
    return normal;
}

std::string ContentType(const std::string& path) {
    auto endsWith = [&](std::string_view suffix) {
        // The length is checked first, because the subtraction would wrap around for a path
        // shorter than the suffix. The comparison is case-sensitive, so "a.XML" falls through to
        // the generic type.
        return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".txt") || endsWith(".lua")) return "text/plain";
    if (endsWith(".xml")) return "application/xml";
    if (endsWith(".json")) return "application/json";
    return "application/octet-stream";
}

} // namespace

// ---- The listener: cpp-httplib's server with the connection loop replaced ----

class ContentListener final : public httplib::Server {
public:
    explicit ContentListener(std::function<void(int)> serveConnection) : mServeConnection(std::move(serveConnection)) {}

    // Opens up httplib's protected request step, so that ServeConnection can run the loop over a
    // connection itself. It reads one request, routes it and writes the answer.
    bool Answer(httplib::Stream& stream, bool closeAfter, bool& closed) {
        return process_request(stream, closeAfter, closed, nullptr);
    }

private:
    // Called by httplib on a pool thread for each accepted socket. The callback takes over the
    // socket and closes it, so nothing is left to close here.
    bool process_and_close_socket(socket_t socket) override {
        mServeConnection(socket);
        return true;
    }

    std::function<void(int)> mServeConnection;
};

// The two mutexes split the state so that a stall or stop does not hold up access to content. No
// code here takes one while holding the other; keep it so, or the order of locking starts to
// matter.
struct ContentServer::Impl {
    // ---- Content, faults and log; guarded by `mutex` ----
    mutable std::mutex mutex;
    fs::path root;
    // Keys are in the form NormalPath gives, with one leading slash, which matches the paths
    // httplib reports for normal requests.
    std::map<std::string, std::string, std::less<>> files;
    // Keys are normal paths, or ANY_PATH for the fault that applies where no path has its own.
    std::map<std::string, Fault, std::less<>> faults;
    std::deque<ServedRequest> log;
    std::map<std::string, size_t, std::less<>> counts;
    size_t total = 0;
    std::function<void(const ServedRequest&)> observer;
    std::chrono::milliseconds stallLimit{10000};

    // ---- Serving; guarded by `servingMutex` ----
    std::mutex servingMutex;
    std::condition_variable stallWake;
    // Sockets now being served. A socket leaves the set before it is closed, so StopListening can
    // shut down each entry without hitting a reused descriptor.
    std::set<int> connections;
    bool stopping = false;

    // ---- Owned by the thread that calls Start, Stop and SetRefusing ----
    std::string host = "127.0.0.1";
    // Kept after a stop, so that ending a refusal can listen on the same port again.
    int port = 0;
    bool refusing = false;
    std::unique_ptr<ContentListener> listener;
    std::thread thread;

    Result<void> Listen(int wantedPort);
    void StopListening();
    void ServeConnection(int socket);
    void Answer(const httplib::Request& request, httplib::Response& response);
    std::optional<Fault> TakeFault(const std::string& path);
    static std::optional<std::string> FolderFile(const fs::path& root, const std::string& path);
    void Record(ServedRequest record);
    bool StallOver(std::chrono::steady_clock::time_point deadline);
};

// ---- Listening ----

Result<void> ContentServer::Impl::Listen(int wantedPort) {
    // Each start builds a new listener. Where binding fails it is dropped again, so IsRunning
    // stays false and another start is possible.
    listener = std::make_unique<ContentListener>([this](int socket) { ServeConnection(socket); });
    // One thread per open connection, and clients keep idle connections for reuse: enough threads that
    // a burst of parallel clients is not kept waiting behind idle ones. httplib takes ownership.
    listener->new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(SERVING_THREADS).release(); };
    auto answer = [this](const httplib::Request& request, httplib::Response& response) { Answer(request, response); };
    // One handler serves all paths for both methods. A request that reaches neither leaves
    // tHandled false, and its connection is closed after httplib's own answer.
    listener->Get(".*", answer);
    listener->Post(".*", answer);
    // httplib listens with a backlog of 5: a burst of parallel clients on a loaded machine overflows it and
    // some connections are reset. The listening socket is caught as it is made, and its backlog raised
    // once it listens (calling listen again on a listening socket only changes the backlog).
    int listening = -1;
    // The callback refers to a local variable; it runs while the bind calls below create the
    // socket, when that variable still exists.
    listener->set_socket_options([&listening](socket_t socket) {
        // Lets the port be bound again soon after a stop, when old connections may still linger;
        // SetRefusing(false) relies on getting the same port back.
        int on = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        listening = socket;
    });
    // Port 0 asks the system for a free port, and the one it chose is stored for Port and Url.
    if (wantedPort == 0) {
        int bound = listener->bind_to_any_port(host);
        if (bound <= 0) {
            listener.reset();
            return MakeError("content server: cannot listen on " + host);
        }
        port = bound;
    } else if (!listener->bind_to_port(host, wantedPort)) {
        listener.reset();
        return MakeError("content server: cannot listen on " + host + ":" + std::to_string(wantedPort));
    } else {
        port = wantedPort;
    }
    if (listening >= 0) ::listen(listening, SOMAXCONN);
    // The accept loop uses the listener from this thread, so StopListening joins the thread before
    // it destroys the listener.
    thread = std::thread([this] { listener->listen_after_bind(); });
    // Stop() only takes effect once the accept loop runs, so do not hand the server out before that.
    for (int i = 0; i < 5000 && !listener->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return {};
}

// Stops in a fixed order: mark and shut down the connections, wake stalled answers, end the accept
// loop, join, then destroy the listener. Joining first would wait for connections that are still
// idle or stalled. Without a listener it does nothing, so repeated stops are harmless.
void ContentServer::Impl::StopListening() {
    if (!listener) return;
    {
        std::lock_guard lock(servingMutex);
        // Set under the same lock that ServeConnection takes to register a socket. A connection is
        // therefore either in the set and shut down here, or it sees the flag and closes itself.
        stopping = true;
        // Shut the sockets down but leave closing them to their threads, so no descriptor is reused
        // under our feet.
        for (int socket : connections) ::shutdown(socket, SHUT_RDWR);
    }
    stallWake.notify_all();
    listener->stop();
    // httplib's loop shuts down its thread pool before it returns, so after the join no connection
    // is being served.
    if (thread.joinable()) thread.join();
    listener.reset();
    std::lock_guard lock(servingMutex);
    // Cleared at the end so that a later Listen starts with connections accepted again.
    stopping = false;
}

void ContentServer::Impl::ServeConnection(int socket) {
    {
        // An accepted socket may reach its thread after the stop began; it is closed here, because
        // the shutdown loop has already passed.
        std::lock_guard lock(servingMutex);
        if (stopping) {
            ::close(socket);
            return;
        }
        connections.insert(socket);
    }
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
        // The inner scope ends the stream before the socket is closed below.
        HttpConnectionStream stream(socket, READ_WRITE_LIMIT, READ_WRITE_LIMIT);
        tCurrentConnection = &stream;
        for (size_t served = 0; served < MAX_REQUESTS_PER_CONNECTION; ++served) {
            // Leaves when no request begins within the keep-alive limit, which frees the thread
            // from an idle client.
            if (!stream.WaitForRequest(KEEP_ALIVE_LIMIT)) break;
            {
                std::lock_guard lock(servingMutex);
                // Checked again because the wait above may have lasted while a stop began.
                if (stopping) break;
            }
            bool closed = false;
            // With the limit of 1000, this is true when 999 requests have been served and the last
            // one is about to be read.
            bool last = served + 1 == MAX_REQUESTS_PER_CONNECTION;
            // Reset for each request; the flag belongs to the thread and would still be true from
            // the one before.
            tHandled = false;
            // After a request that could not be parsed, nothing later on the connection can be trusted
            // to start where a request starts; answering each fragment would answer one request many times.
            if (!listener->Answer(stream, last, closed) || closed || !tHandled) break;
        }
        // The stream lives on this stack frame, and the pool reuses the thread for other
        // connections, so the pointer must not outlive it.
        tCurrentConnection = nullptr;
    }
    {
        std::lock_guard lock(servingMutex);
        // Must come before the close: once closed, the number may be given to a new socket, and
        // StopListening would shut that one down.
        connections.erase(socket);
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// ---- Answering ----

std::optional<Fault> ContentServer::Impl::TakeFault(const std::string& path) {
    // The caller must hold `mutex`, since taking a fault changes the map. A fault for the exact
    // path wins, and the general one is then left uncounted.
    auto it = faults.find(path);
    if (it == faults.end()) it = faults.find(ANY_PATH);
    if (it == faults.end()) return std::nullopt;
    // Copied first, because the entry may be erased in the next line.
    Fault fault = it->second;
    // A positive count goes down with each use: Times(2) gives 2, then 1, then removal on the
    // second request. A negative count is left as it is, so the fault stays until it is cleared or
    // replaced.
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return fault;
}

std::optional<std::string> ContentServer::Impl::FolderFile(const fs::path& root, const std::string& path) {
    // Without a root folder only files set in memory are served.
    if (root.empty()) return std::nullopt;
    // The leading slash is dropped to make the path relative, so the path must not be empty;
    // Answer turns an empty one into "/". A path JoinSafePath refuses ends as a 404, like a
    // missing file.
    auto joined = engine::JoinSafePath(root, std::string_view(path).substr(1));
    std::error_code error;
    if (!joined || !fs::is_regular_file(joined.Value(), error)) return std::nullopt;
    // A link inside the served folder may lead anywhere; only what really lies inside is served.
    fs::path real = fs::canonical(joined.Value(), error);
    // The root is resolved too, because it may itself be reached through a link and would then not
    // match the resolved file. The error is tested once for each of the two canonical calls, which
    // share the variable.
    if (error || !IsSameOrInside(real, fs::canonical(root, error)) || error) return std::nullopt;
    std::ifstream in(joined.Value(), std::ios::binary);
    if (!in) return std::nullopt;
    // Reads the whole file on each request, so a change on disk shows in the next answer.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ContentServer::Impl::Record(ServedRequest record) {
    std::function<void(const ServedRequest&)> notify;
    {
        std::lock_guard lock(mutex);
        ++counts[record.path];
        ++total;
        log.push_back(record);
        if (log.size() > MAX_LOGGED_REQUESTS) log.pop_front();
        // The observer is copied under the lock and called after it is released, so it may call
        // back into the server, whose methods take the same mutex. It runs on the serving thread
        // and delays that answer.
        notify = observer;
    }
    if (notify) notify(record);
}

// True once a stalled answer should give up: the limit passed, the server stops, or the client left.
bool ContentServer::Impl::StallOver(std::chrono::steady_clock::time_point deadline) {
    {
        std::unique_lock lock(servingMutex);
        // Doubles as the pause between checks: it sleeps for up to 20 ms, and returns true at once
        // when a stop sets the flag and wakes it.
        if (stallWake.wait_for(lock, STALL_CHECK_INTERVAL, [&] { return stopping; })) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return true;
    // Looks at this thread's own connection, so it has to be called from the thread that sends the
    // answer.
    return tCurrentConnection != nullptr && tCurrentConnection->PeerClosed();
}

void ContentServer::Impl::Answer(const httplib::Request& request, httplib::Response& response) {
    // Tells ServeConnection that the request was parsed and reached the handler, so the connection
    // may serve another.
    tHandled = true;
    ServedRequest record;
    record.method = request.method;
    record.path = request.path.empty() ? "/" : request.path;
    record.target = request.target;
    record.body = request.body;
    record.params.insert(request.params.begin(), request.params.end());
    record.remotePort = request.remote_port;

    std::optional<Fault> fault;
    std::optional<std::string> content;
    std::chrono::milliseconds stall;
    fs::path folder;
    {
        // Takes everything the answer needs in one short hold of the lock; the disk is read after
        // it is released, so a slow file does not block other requests.
        std::lock_guard lock(mutex);
        // The fault is used up even if the path turns out to have no content.
        fault = TakeFault(record.path);
        if (auto it = files.find(record.path); it != files.end()) content = it->second;
        stall = stallLimit;
        folder = root;
    }
    // The folder is consulted only when memory has no such file, which is how a file set in memory
    // hides one on disk.
    if (!content) content = FolderFile(folder, record.path);

    if (fault && fault->kind == FaultKind::Drop) {
        // Status 0 in the log marks a request that got no answer. The 500 set below is there for
        // httplib and does not reach the client, since the socket is already shut down.
        record.status = 0;
        Record(std::move(record));
        // The answer httplib writes next then fails, and the connection closes with nothing sent.
        if (tCurrentConnection != nullptr) ::shutdown(tCurrentConnection->socket(), SHUT_RDWR);
        response.status = 500;
        return;
    }
    // Comes before the test for missing content, so a status fault also works on a path that has
    // no file. The faults below need content and give way to the 404.
    if (fault && fault->kind == FaultKind::Status) {
        response.status = fault->status;
        response.set_content("fault " + std::to_string(fault->status) + "\n", "text/plain");
    } else if (!content) {
        response.status = 404;
        response.set_content("not found\n", "text/plain");
    } else if (!fault) {
        response.status = 200;
        response.set_content(std::move(*content), ContentType(record.path));
    } else {
        response.status = 200;
        // Shared because the providers run after this function has returned; each lambda holds its
        // own reference to the bytes.
        auto body = std::make_shared<std::string>(std::move(*content));
        std::string type = ContentType(record.path);
        switch (fault->kind) {
        case FaultKind::Stall:
        case FaultKind::StallHalfway: {
            // The time starts when the answer is prepared, and a later change of the stall limit
            // does not move it.
            auto deadline = std::chrono::steady_clock::now() + stall;
            // For a body of 1000 bytes, Stall sends none and StallHalfway sends 500. The headers
            // promise all 1000 in both cases.
            size_t sent = fault->kind == FaultKind::Stall ? 0 : body->size() / 2;
            // httplib does not call a provider for a declared length of 0, so an empty file is
            // declared as 1 byte and stalls like any other.
            response.set_content_provider(std::max<size_t>(1, body->size()), type,
                                          [this, body, sent, deadline](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0 && sent > 0 && !sink.write(body->data(), sent))
                                                  return false;
                                              // Holds the serving thread until the limit passes,
                                              // the server stops or the client leaves. Returning
                                              // false then makes httplib give up the answer and
                                              // close the connection.
                                              while (!StallOver(deadline)) {}
                                              return false;
                                          });
            break;
        }
        case FaultKind::CutShort:
            response.set_content_provider(std::max<size_t>(1, body->size()), type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              // Declares the full length, sends half and fails: of
                                              // 1000 bytes the client gets 500 and then a closed
                                              // connection. A one-byte body has a half of 0 and
                                              // sends nothing.
                                              size_t half = body->size() / 2;
                                              if (offset == 0 && half > 0) sink.write(body->data(), half);
                                              return false;
                                          });
            break;
        case FaultKind::WrongLength:
            // A body of 100 bytes is declared as 1124. The whole body goes out in the first call;
            // the second finds the offset at its end and breaks off.
            response.set_content_provider(body->size() + WRONG_LENGTH_EXTRA, type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset >= body->size()) return false;
                                              return sink.write(body->data() + offset, body->size() - offset);
                                          });
            break;
        case FaultKind::ShortLength: {
            // A body of 100 bytes is declared as 84, so 16 bytes follow the end of the answer. A
            // body of 16 bytes or fewer has its true length declared, because the subtraction
            // would give zero or wrap around.
            size_t declared = body->size() > SHORT_LENGTH_MISSING ? body->size() - SHORT_LENGTH_MISSING : body->size();
            // All of the body in one write: what lies beyond the declared length stays on the connection.
            response.set_content_provider(std::max<size_t>(1, declared), type,
                                          [body](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset > 0 || body->empty()) return false;
                                              return sink.write(body->data(), body->size());
                                          });
            break;
        }
        case FaultKind::Drip: {
            auto deadline = std::chrono::steady_clock::now() + stall;
            response.set_content_provider(std::max<size_t>(1, body->size()), type,
                                          [this, body, deadline](size_t offset, size_t, httplib::DataSink& sink) {
                                              // One byte per call; httplib calls again with the
                                              // next offset until the declared length is reached.
                                              if (offset >= body->size() || !sink.write(body->data() + offset, 1))
                                                  return false;
                                              auto next = std::chrono::steady_clock::now() + DRIP_INTERVAL;
                                              // Waits in steps of StallOver, so a stop, a client
                                              // that left or the overall deadline ends the drip in
                                              // the middle of a pause.
                                              while (std::chrono::steady_clock::now() < next)
                                                  if (StallOver(deadline)) return false;
                                              return true;
                                          });
            break;
        }
        case FaultKind::Endless:
        case FaultKind::HugeLength: {
            auto deadline = std::chrono::steady_clock::now() + stall;
            // One block of 64 KiB is shared by all writes, so the size of the flood costs no
            // memory. The file's own bytes are not sent, but the file must exist to get this far.
            auto zeros = std::make_shared<std::string>(FLOOD_CHUNK, '\0');
            auto flood = [this, zeros, deadline](size_t, httplib::DataSink& sink) {
                // There is no pause between blocks: the client's reading speed sets the pace, and
                // the deadline or a failed write ends the flood.
                if (std::chrono::steady_clock::now() >= deadline || !sink.write(zeros->data(), zeros->size()))
                    return false;
                std::lock_guard lock(servingMutex);
                return !stopping;
            };
            // Endless is sent in chunks and so declares no length. HugeLength promises 2 GiB,
            // which is exactly 32768 blocks, and usually breaks off at the deadline long before
            // that.
            if (fault->kind == FaultKind::Endless)
                response.set_chunked_content_provider(type, flood);
            else
                response.set_content_provider(
                    HUGE_LENGTH, type,
                    [flood](size_t offset, size_t, httplib::DataSink& sink) { return flood(offset, sink); });
            break;
        }
        // Both kinds were dealt with above; they are listed so that the switch names each kind
        // used here.
        case FaultKind::Status:
        case FaultKind::Drop: break;
        }
    }
    // Recorded when the answer is prepared, before its body is sent, so a stalled or cut answer
    // appears in the log as 200.
    record.status = response.status;
    Record(std::move(record));
}

// ---- The public face ----

ContentServer::ContentServer(fs::path root) : mImpl(std::make_unique<Impl>()) { mImpl->root = std::move(root); }

// Destroying a std::thread that is still joinable ends the program, so the destructor has to stop
// and join first.
ContentServer::~ContentServer() { Stop(); }

Result<void> ContentServer::Start(int port, const std::string& host) {
    // A refusing server has no listener but still counts as started, because it means to take its
    // port back.
    if (mImpl->listener || mImpl->refusing) return MakeError("content server: already started");
    mImpl->host = host;
    return mImpl->Listen(port);
}

void ContentServer::Stop() {
    // Ends connections and listening but leaves files, faults, log and port number as they are, so
    // a later Start serves the same content.
    mImpl->StopListening();
    mImpl->refusing = false;
}

bool ContentServer::IsRunning() const { return mImpl->listener != nullptr; }

int ContentServer::Port() const { return mImpl->port; }

std::string ContentServer::BaseUrl() const { return "http://" + mImpl->host + ":" + std::to_string(mImpl->port) + "/"; }

// The base address already ends in a slash, so the one NormalPath adds is cut off. The path is not
// escaped, which lets callers append a query string.
std::string ContentServer::Url(std::string_view path) const { return BaseUrl() + NormalPath(path).substr(1); }

void ContentServer::SetRoot(fs::path root) {
    std::lock_guard lock(mImpl->mutex);
    // Takes effect with the next request; one already being answered works on the folder it
    // copied.
    mImpl->root = std::move(root);
}

const fs::path& ContentServer::Root() const { return mImpl->root; }

void ContentServer::SetFile(std::string_view path, std::string bytes) {
    std::lock_guard lock(mImpl->mutex);
    mImpl->files[NormalPath(path)] = std::move(bytes);
}

void ContentServer::RemoveFile(std::string_view path) {
    std::lock_guard lock(mImpl->mutex);
    // If the folder has a file at the same path, that one is served from now on.
    mImpl->files.erase(NormalPath(path));
}

void ContentServer::SetFault(std::string_view path, Fault fault) {
    // ANY_PATH is compared before normalising, because NormalPath would turn it into an ordinary
    // path key that TakeFault does not look up as the general fault.
    std::string key = path == ANY_PATH ? std::string(ANY_PATH) : NormalPath(path);
    std::lock_guard lock(mImpl->mutex);
    // A count of 0 means no uses at all, so it removes an existing fault instead of storing one.
    if (fault.times == 0)
        mImpl->faults.erase(key);
    else
        mImpl->faults[key] = fault;
}

void ContentServer::ClearFault(std::string_view path) {
    std::string key = path == ANY_PATH ? std::string(ANY_PATH) : NormalPath(path);
    std::lock_guard lock(mImpl->mutex);
    mImpl->faults.erase(key);
}

void ContentServer::ClearFaults() {
    std::lock_guard lock(mImpl->mutex);
    mImpl->faults.clear();
}

Result<void> ContentServer::SetRefusing(bool refusing) {
    // Asking for the present state changes nothing, so even a server that was never started
    // accepts `false`.
    if (refusing == mImpl->refusing) return {};
    if (refusing) {
        if (!mImpl->listener) return MakeError("content server: not started");
        // With the listening socket closed, the system itself refuses new connections, and the
        // open ones are shut down. Host and port are kept for the way back.
        mImpl->StopListening();
        mImpl->refusing = true;
        return {};
    }
    // The flag is cleared only after listening has worked, so after a failure the server still
    // counts as refusing and the call can be repeated.
    SKIFF_TRY(mImpl->Listen(mImpl->port));
    mImpl->refusing = false;
    return {};
}

bool ContentServer::IsRefusing() const { return mImpl->refusing; }

void ContentServer::SetStallLimit(std::chrono::milliseconds limit) {
    std::lock_guard lock(mImpl->mutex);
    // Answers already being sent keep the deadline worked out from the old value.
    mImpl->stallLimit = limit;
}

std::vector<ServedRequest> ContentServer::Requests() const {
    std::lock_guard lock(mImpl->mutex);
    // Returns a copy, oldest first, so the caller can go through it while new requests arrive. It
    // holds at most the latest 10000.
    return {mImpl->log.begin(), mImpl->log.end()};
}

size_t ContentServer::RequestCount(std::string_view path) const {
    std::lock_guard lock(mImpl->mutex);
    // Looks the path up without a query string, with or without the leading slash. The count
    // includes requests that have already dropped out of the log.
    auto it = mImpl->counts.find(NormalPath(path));
    return it == mImpl->counts.end() ? 0 : it->second;
}

size_t ContentServer::TotalRequests() const {
    std::lock_guard lock(mImpl->mutex);
    return mImpl->total;
}

void ContentServer::ClearRequests() {
    std::lock_guard lock(mImpl->mutex);
    // Log and counters are cleared under one lock, so a request arriving meanwhile is either in
    // all three or in none.
    mImpl->log.clear();
    mImpl->counts.clear();
    mImpl->total = 0;
}

void ContentServer::SetRequestObserver(std::function<void(const ServedRequest&)> observer) {
    std::lock_guard lock(mImpl->mutex);
    // A request that copied the old observer just before this may still call it after the function
    // returns, so what the old one uses must live a little longer. An empty function turns
    // notification off.
    mImpl->observer = std::move(observer);
}

} // namespace skiff::tools
