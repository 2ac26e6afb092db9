// The web thread's libcurl multi loop: starts submitted requests, streams their bodies, applies the stall
// time-out and aborts, and publishes each result to its shared state.
#include "engine/io/WebService.h"

#include "engine/base/Assert.h"
#include "engine/crypto/Digest.h"
#include "engine/crypto/Hex.h"
#include "engine/io/WebRequestState.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <unordered_map>

namespace skiff::engine {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr uint64_t DEFAULT_MEMORY_BODY_LIMIT = 256ull * 1024 * 1024;
// No file this host fetches comes near this; a body that claims more, or keeps coming, is refused
// before it can fill the disk.
constexpr uint64_t DEFAULT_DOWNLOAD_BODY_LIMIT = 4ull * 1024 * 1024 * 1024;
constexpr long RECEIVE_BUFFER_BYTES = 64 * 1024;
constexpr int IDLE_POLL_MS = 1000;
constexpr long MAX_CONNECTIONS_PER_HOST = 8;
constexpr size_t MAX_SPARE_HANDLES = 8;

struct EasyCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool IsSuccessStatus(long status) { return status >= 200 && status <= 299; }

// The status code of a status line ("HTTP/1.1 200 OK"), 0 when there is none.
long StatusOfLine(std::string_view line) {
    size_t space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    long status = 0;
    for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        status = status * 10 + (line[i] - '0');
    return status;
}

// The value of a "Content-Length:" header line, when it is one and holds a number.
std::optional<uint64_t> ContentLengthOfHeader(std::string_view line) {
    constexpr std::string_view NAME = "content-length:";
    if (line.size() < NAME.size()) return std::nullopt;
    for (size_t i = 0; i < NAME.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != NAME[i]) return std::nullopt;
    }
    line.remove_prefix(NAME.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    uint64_t value = 0;
    size_t digits = 0;
    for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9'; ++digits) {
        if (value > (UINT64_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(line[digits] - '0');
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::string Trimmed(const char* data, size_t size) {
    std::string_view text(data, size);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
}

// ---- One running request, owned by the web thread ----

struct Transfer {
    std::shared_ptr<WebRequestState> state;
    std::unique_ptr<CURL, EasyCleanup> easy;
    std::unique_ptr<curl_slist, ListCleanup> headers;
    std::unique_ptr<std::FILE, FileCloser> file; // downloads: the open .part file
    fs::path partPath;
    uint64_t bodyLimit = 0; // 0: none
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string statusLine;   // of the latest response, for HTTP error texts
    std::string localError;   // set by a callback that stopped the transfer
    bool fileFailure = false; // the local file, not the network, failed
    std::optional<Hasher> hasher;
    SteadyClock::time_point started = SteadyClock::now();
    bool connected = false;   // the stall clock runs only once connected
    bool statusKnown = false; // the current response's status has been looked at
    bool keepBody = false;    // the current response's body is wanted
    curl_off_t uploaded = 0;
    SteadyClock::time_point lastActivity = SteadyClock::now();

    void Touch() { lastActivity = SteadyClock::now(); }
};

// A server that announced less than it sent leaves the rest on the connection, and the next request
// over it would read those bytes as its answer. A connection with bytes waiting after a complete answer
// is shut down, so the connection cache drops it instead of reusing it. This must happen while the
// transfer still owns the connection: once it is done, curl may already have handed the connection to a
// waiting transfer within the same perform call, and what waits there is that transfer's answer.
void DropConnectionWithSurplus(CURL* easy) {
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD) return;
    char byte = 0;
    if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) ::shutdown(socket, SHUT_RDWR);
}

// Looks at the status once the first body bytes of a response arrive: only a 2xx body goes into a
// download's file; a GET keeps an error page too, for diagnostics.
void LearnStatus(Transfer& transfer) {
    transfer.statusKnown = true;
    long status = 0;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    transfer.state->responseCode.store(status, std::memory_order_relaxed);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    transfer.state->contentLength.store(length, std::memory_order_relaxed);
    transfer.keepBody = IsSuccessStatus(status) || transfer.state->method != WebMethod::Download;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    transfer.Touch();
    if (!transfer.statusKnown) LearnStatus(transfer);
    WebRequestState& state = *transfer.state;
    uint64_t total = state.downloadedBytes.load(std::memory_order_relaxed) + bytes;
    state.downloadedBytes.store(total, std::memory_order_relaxed);
    if (!transfer.keepBody) return bytes;
    if (transfer.bodyLimit != 0 && total > transfer.bodyLimit) {
        transfer.localError = "response body larger than " + std::to_string(transfer.bodyLimit) + " bytes";
        return CURL_WRITEFUNC_ERROR;
    }
    if (state.expectedBytes && total > *state.expectedBytes) {
        transfer.localError =
            "response body longer than the expected " + std::to_string(*state.expectedBytes) + " bytes";
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.hasher) transfer.hasher->Update(ByteView(reinterpret_cast<const uint8_t*>(data), bytes));
    if (transfer.file) {
        if (std::fwrite(data, 1, bytes, transfer.file.get()) != bytes) {
            transfer.localError = "cannot write '" + transfer.partPath.string() + "': " + std::strerror(errno);
            transfer.fileFailure = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        state.body.append(data, bytes);
    }
    int64_t announced = state.contentLength.load(std::memory_order_relaxed);
    if (announced > 0 && total == static_cast<uint64_t>(announced)) DropConnectionWithSurplus(transfer.easy.get());
    return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    size_t bytes = size * count;
    transfer.Touch();
    if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
        // A new response (after a redirect or an interim 1xx): its body is judged afresh.
        transfer.statusLine = Trimmed(data, bytes);
        transfer.statusKnown = false;
        return bytes;
    }
    // A length that disagrees with the one the caller knows is refused before the body: failing here
    // also closes the connection, so whatever the server sends beyond its announced length is never read
    // as the start of the next response.
    const WebRequestState& state = *transfer.state;
    if (state.expectedBytes && IsSuccessStatus(StatusOfLine(transfer.statusLine))) {
        if (auto announced = ContentLengthOfHeader(std::string_view(data, bytes));
            announced && *announced != *state.expectedBytes) {
            transfer.localError = "the server announced " + std::to_string(*announced) + " bytes where " +
                                  std::to_string(*state.expectedBytes) + " are expected";
            return 0;
        }
    }
    return bytes;
}

int OnConnected(void* user, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.connected = true;
    transfer.Touch();
    return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (uploaded != transfer.uploaded) {
        transfer.uploaded = uploaded;
        transfer.Touch();
    }
    return transfer.state->abortRequested.load(std::memory_order_relaxed) ? 1 : 0;
}

// The size a request's deadline is measured by: the one the caller expects, else the announced one, else
// what has arrived so far (a body of unknown length that keeps coming at the slowest accepted rate or
// faster never runs out of time; one that trickles does).
uint64_t ExpectedSize(const WebRequestState& state) {
    if (state.expectedBytes) return *state.expectedBytes;
    int64_t announced = state.contentLength.load(std::memory_order_relaxed);
    uint64_t received = state.downloadedBytes.load(std::memory_order_relaxed);
    return std::max(announced > 0 ? static_cast<uint64_t>(announced) : 0, received);
}

// How long a request may run in all: a fixed part, and its size at the slowest rate accepted.
std::chrono::milliseconds Allowed(const WebRequestState& state) {
    uint64_t rate = std::max<uint64_t>(1, state.minimumRate);
    uint64_t sizeMs = ExpectedSize(state) / rate * 1000 + ExpectedSize(state) % rate * 1000 / rate;
    return state.deadlineBase +
           std::chrono::milliseconds(static_cast<int64_t>(std::min<uint64_t>(sizeMs, INT64_MAX / 2)));
}

void Publish(WebRequestState& state, WebOutcome outcome, std::string error) {
    state.outcome = outcome;
    state.error = std::move(error);
    // Taken out first: the callback may drop the last handle on the request, and with it this state's
    // other owner.
    std::function<void()> onDone = std::move(state.onDone);
    {
        std::lock_guard lock(state.waitMutex);
        state.done.store(true, std::memory_order_release);
    }
    state.waitCondition.notify_all();
    if (onDone) onDone();
}

} // namespace

// ---- The loop ----

struct WebService::Loop {
    CURLM* multi = nullptr;
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> transfers;
    // Handles of ended transfers, reset for the next ones: a fresh handle per request would allocate
    // and first touch its receive buffer every time, and the threads of a bulk download would queue
    // on the process's address-space lock for those page faults.
    std::vector<std::unique_ptr<CURL, EasyCleanup>> spare;

    Loop() {
        multi = curl_multi_init();
        SKIFF_ASSERT(multi != nullptr);
        // Requests beyond this many to one host wait for a free connection instead of opening more,
        // as browsers do; sequential requests reuse one connection either way.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, MAX_CONNECTIONS_PER_HOST);
    }
    ~Loop() {
        SKIFF_ASSERT(transfers.empty());
        spare.clear();
        curl_multi_cleanup(multi);
    }

    void Begin(std::shared_ptr<WebRequestState> state);
    void End(Transfer& transfer, CURLcode code, std::string forcedError = {});
    void Collect();
    // Fails stalled and aborted transfers; returns how long the loop may sleep before the next check.
    int Watch();
    void EndAll(const std::string& reason);
};

void WebService::Loop::Begin(std::shared_ptr<WebRequestState> state) {
    if (state->abortRequested.load()) {
        Publish(*state, WebOutcome::NetworkError, "request aborted");
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->state = state;
    if (!spare.empty()) {
        transfer->easy = std::move(spare.back());
        spare.pop_back();
    } else {
        transfer->easy.reset(curl_easy_init());
    }
    if (!transfer->easy) {
        Publish(*state, WebOutcome::NetworkError, "cannot create a transfer");
        return;
    }
    CURL* easy = transfer->easy.get();

    if (state->method == WebMethod::Download) {
        transfer->partPath = state->target;
        transfer->partPath += ".part";
        std::error_code ignored;
        if (state->target.has_parent_path()) fs::create_directories(state->target.parent_path(), ignored);
        transfer->file.reset(std::fopen(transfer->partPath.c_str(), "wb"));
        if (!transfer->file) {
            state->localFailure = true;
            Publish(*state, WebOutcome::NetworkError,
                    "cannot write '" + transfer->partPath.string() + "': " + std::strerror(errno));
            return;
        }
        transfer->bodyLimit = state->maxBodyBytes != 0 ? state->maxBodyBytes : DEFAULT_DOWNLOAD_BODY_LIMIT;
    } else {
        transfer->bodyLimit = state->maxBodyBytes != 0 ? state->maxBodyBytes : DEFAULT_MEMORY_BODY_LIMIT;
    }
    if (state->hashBody) transfer->hasher.emplace(DigestKind::Md5);

    curl_easy_setopt(easy, CURLOPT_URL, state->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "skiff");
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, RECEIVE_BUFFER_BYTES);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(state->connectTimeout.count()));
    if (transfer->bodyLimit != 0) {
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer->bodyLimit));
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (state->method == WebMethod::PostForm) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state->postBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, state->postBody.c_str());
        // No "Expect: 100-continue" round trip for larger forms; the body follows the headers at once.
        curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
        if (list != nullptr) {
            if (curl_slist* longer = curl_slist_append(list, "Expect:")) list = longer;
        }
        transfer->headers.reset(list);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers.get());
    }

    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        transfer->file.reset();
        std::error_code ignored;
        fs::remove(transfer->partPath, ignored);
        Publish(*state, WebOutcome::NetworkError, "cannot start the transfer");
        return;
    }
    transfers.emplace(easy, std::move(transfer));
}

// Decides the outcome, commits or removes a download's file, publishes, and forgets the transfer.
void WebService::Loop::End(Transfer& transfer, CURLcode code, std::string forcedError) {
    CURL* easy = transfer.easy.get();
    WebRequestState& state = *transfer.state;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A transfer that failed part-way may read 0 here; the status seen with its first bytes stands.
    if (status != 0)
        state.responseCode.store(status, std::memory_order_relaxed);
    else
        status = state.responseCode.load(std::memory_order_relaxed);
    if (state.contentLength.load(std::memory_order_relaxed) < 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        state.contentLength.store(length, std::memory_order_relaxed);
    }
    // The body's end was checked as it arrived; bytes may have come after that. Look again only when no
    // other transfer runs: curl may already have given the connection to one waiting for it, and what
    // waits there then is that transfer's answer.
    if (transfers.size() == 1) DropConnectionWithSurplus(easy);
    curl_multi_remove_handle(multi, easy);

    WebOutcome outcome = WebOutcome::Success;
    std::string error;
    int64_t length = state.contentLength.load(std::memory_order_relaxed);
    uint64_t received = state.downloadedBytes.load(std::memory_order_relaxed);
    if (forcedError.empty() && state.abortRequested.load()) forcedError = "request aborted";
    if (!forcedError.empty()) {
        outcome = WebOutcome::NetworkError;
        error = std::move(forcedError);
    } else if (code != CURLE_OK) {
        outcome = WebOutcome::NetworkError;
        if (!transfer.localError.empty())
            error = transfer.localError;
        else if (transfer.errorBuffer[0] != '\0')
            error = transfer.errorBuffer;
        else
            error = curl_easy_strerror(code);
    } else if (!IsSuccessStatus(status)) {
        outcome = WebOutcome::HttpError;
        error = transfer.statusLine.empty() ? "HTTP status " + std::to_string(status) : transfer.statusLine;
    } else if (length >= 0 && received != static_cast<uint64_t>(length)) {
        outcome = WebOutcome::NetworkError;
        error = "incomplete body: " + std::to_string(received) + " of " + std::to_string(length) + " bytes";
    } else if (state.expectedBytes && received != *state.expectedBytes) {
        outcome = WebOutcome::NetworkError;
        error = "body of " + std::to_string(received) + " bytes where " + std::to_string(*state.expectedBytes) +
                " are expected";
    }
    if (outcome == WebOutcome::NetworkError && transfer.fileFailure) state.localFailure = true;

    if (state.method == WebMethod::Download) {
        std::FILE* file = transfer.file.release();
        bool written = std::fflush(file) == 0;
        // A complete body is bound for the disk: its write-back starts now, on this thread, so the
        // flush at the next commit point finds little left to write instead of the whole update at once.
        if (written && outcome == WebOutcome::Success) ::sync_file_range(::fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
        written = (std::fclose(file) == 0) && written;
        std::error_code fileError;
        if (outcome == WebOutcome::Success && !written) {
            outcome = WebOutcome::NetworkError;
            state.localFailure = true;
            error = "cannot write '" + transfer.partPath.string() + "'";
        }
        if (outcome == WebOutcome::Success && !state.keepPartFile) {
            fs::rename(transfer.partPath, state.target, fileError);
            if (fileError) {
                outcome = WebOutcome::NetworkError;
                state.localFailure = true;
                error = "cannot move '" + transfer.partPath.string() + "' into place: " + fileError.message();
            }
        }
        if (outcome != WebOutcome::Success) fs::remove(transfer.partPath, fileError);
    }

    // Part of a body is no body: a failed request never hands out what arrived before the failure.
    if (outcome == WebOutcome::NetworkError) std::string().swap(state.body);
    if (outcome == WebOutcome::Success && transfer.hasher) state.md5 = ToHex(transfer.hasher->Finish());

    auto owned = std::move(transfers.at(easy));
    transfers.erase(easy);
    if (spare.size() < MAX_SPARE_HANDLES) {
        curl_easy_reset(easy);
        spare.push_back(std::move(owned->easy));
    }
    Publish(state, outcome, std::move(error));
}

void WebService::Loop::Collect() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        auto it = transfers.find(message->easy_handle);
        SKIFF_ASSERT(it != transfers.end());
        // Copy the result out: End() invalidates `message` by removing the handle.
        CURLcode code = message->data.result;
        End(*it->second, code);
    }
}

int WebService::Loop::Watch() {
    auto now = SteadyClock::now();
    auto sleep = std::chrono::milliseconds(IDLE_POLL_MS);
    std::vector<std::pair<Transfer*, std::string>> ending;
    for (auto& [easy, transfer] : transfers) {
        WebRequestState& state = *transfer->state;
        if (state.abortRequested.load(std::memory_order_relaxed)) {
            ending.emplace_back(transfer.get(), "request aborted");
            continue;
        }
        if (!transfer->connected) continue;
        auto running = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->started);
        auto allowed = Allowed(state);
        if (running >= allowed) {
            ending.emplace_back(transfer.get(), "no complete answer within " + std::to_string(allowed.count() / 1000) +
                                                    " s for " + std::to_string(ExpectedSize(state)) + " bytes");
            continue;
        }
        sleep = std::min(sleep, allowed - running);
        auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->lastActivity);
        if (quiet >= state.stallTimeout) {
            ending.emplace_back(transfer.get(), "no data received for " + std::to_string(quiet.count()) + " ms");
        } else {
            sleep = std::min(sleep, state.stallTimeout - quiet);
        }
    }
    for (auto& [transfer, reason] : ending) End(*transfer, CURLE_OK, std::move(reason));
    return static_cast<int>(std::max<int64_t>(1, sleep.count()));
}

void WebService::Loop::EndAll(const std::string& reason) {
    while (!transfers.empty()) End(*transfers.begin()->second, CURLE_OK, reason);
}

// ---- The lanes ----

struct WebService::Lane {
    std::mutex mutex;
    std::vector<std::shared_ptr<WebRequestState>> incoming; // guarded by mutex
    bool stopping = false;                                  // guarded by mutex
    Loop loop;                                              // touched by `thread` only, but for its wake-up
    std::thread thread;

    explicit Lane(unsigned index) {
        thread = std::thread([this, index] { Run(index); });
    }

    void Run(unsigned index) {
        // Named so that profiles and debuggers tell the web threads from the main thread and the servers'.
        std::string name = index == 0 ? "skiff-web" : "skiff-web-" + std::to_string(index);
        pthread_setname_np(pthread_self(), name.c_str());
        while (true) {
            std::vector<std::shared_ptr<WebRequestState>> taken;
            {
                std::lock_guard lock(mutex);
                if (stopping) break;
                taken.swap(incoming);
            }
            for (auto& state : taken) loop.Begin(std::move(state));
            int running = 0;
            curl_multi_perform(loop.multi, &running);
            loop.Collect();
            int sleep = loop.Watch();
            long curlTimeout = -1;
            curl_multi_timeout(loop.multi, &curlTimeout);
            if (curlTimeout >= 0) sleep = std::min<int>(sleep, static_cast<int>(curlTimeout));
            if (sleep > 0) curl_multi_poll(loop.multi, nullptr, 0, sleep, nullptr);
        }
        loop.EndAll("the web service stopped");
        std::vector<std::shared_ptr<WebRequestState>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(incoming);
        }
        // Outside the lock: a request's done callback may submit another one.
        for (auto& state : left) Publish(*state, WebOutcome::NetworkError, "the web service stopped");
    }

    void Submit(std::shared_ptr<WebRequestState> state) {
        bool refused = false;
        {
            std::lock_guard lock(mutex);
            refused = stopping;
            if (!refused) incoming.push_back(state);
        }
        if (refused) {
            Publish(*state, WebOutcome::NetworkError, "the web service stopped");
            return;
        }
        curl_multi_wakeup(loop.multi);
    }
};

// ---- The service ----

std::shared_ptr<WebService> WebService::Shared() {
    // Class-wide by nature: one set of web threads per process, as there is one network stack.
    static std::shared_ptr<WebService> service = std::make_shared<WebService>();
    return service;
}

WebService::WebService() { curl_global_init(CURL_GLOBAL_DEFAULT); }

WebService::~WebService() {
    std::vector<Lane*> lanes;
    {
        std::lock_guard lock(mMutex);
        mStopping = true;
        for (auto& lane : mLanes)
            if (lane) lanes.push_back(lane.get());
    }
    for (Lane* lane : lanes) {
        {
            std::lock_guard lock(lane->mutex);
            lane->stopping = true;
        }
        curl_multi_wakeup(lane->loop.multi);
    }
    // A lane that is winding down may still hand a request to another (a done callback chaining the
    // next one); that lane refuses it, so every lane is told to stop before any is joined.
    for (Lane* lane : lanes) lane->thread.join();
    for (auto& lane : mLanes) lane.reset();
    curl_global_cleanup();
}

WebService::Lane* WebService::LaneOf(const WebRequestState& state, bool start) {
    std::lock_guard lock(mMutex);
    std::unique_ptr<Lane>& lane = mLanes[state.lane % MAX_LANES];
    if (!lane && start && !mStopping) lane = std::make_unique<Lane>(state.lane % MAX_LANES);
    return lane.get();
}

void WebService::Submit(std::shared_ptr<WebRequestState> state) {
    Lane* lane = LaneOf(*state, true);
    if (lane == nullptr) {
        Publish(*state, WebOutcome::NetworkError, "the web service stopped");
        return;
    }
    lane->Submit(std::move(state));
}

void WebService::Wake(const WebRequestState& state) {
    if (Lane* lane = LaneOf(state, false)) curl_multi_wakeup(lane->loop.multi);
}

} // namespace skiff::engine
