// The main thread's handle on a web request: starts it on the web thread and reads its shared state.
#include "engine/io/WebRequest.h"

#include "engine/base/Assert.h"
#include "engine/io/WebRequestState.h"
#include "engine/io/WebService.h"

#include <algorithm>
#include <atomic>

namespace skiff::engine {

namespace {

// Class-wide defaults, put back by the run's EngineContext when it ends; atomics, so that a request
// started on any thread reads them whole.
std::atomic<int64_t> gDefaultConnectMs{10'000};
std::atomic<int64_t> gDefaultStallMs{15'000};
std::atomic<int64_t> gDefaultDeadlineMs{60'000};
// In bytes per second, as SetDefaultDeadline takes it: 16384.
std::atomic<uint64_t> gDefaultMinimumRate{16 * 1024};

// Text and Md5 return references, so their empty answer needs an object that outlives the call.
const std::string EMPTY_TEXT;

// Compares explicit ASCII ranges rather than calling isalnum, so the locale has no influence and
// each byte of a multi-byte UTF-8 character is escaped.
bool IsFormSafe(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

void AppendFormEncoded(std::string& out, const std::string& text) {
    static const char HEX[] = "0123456789ABCDEF";
    // The bytes must be unsigned: a negative char would make c >> 4 a negative index into HEX. The
    // UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text) {
        if (IsFormSafe(c)) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            // A literal '+' is not form-safe and becomes "%2B", so the two stay distinguishable.
            out += '+';
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0x0f];
        }
    }
}

} // namespace

// ---- Starting ----

WebRequest WebRequest::Start(std::shared_ptr<WebRequestState> state, const WebRequestOptions& options) {
    using std::chrono::milliseconds;
    // A timeout of zero or less means the class-wide default, read now; changing the defaults
    // later does not affect a request already started.
    state->connectTimeout = options.connectTimeout.count() > 0 ? options.connectTimeout : DefaultConnectTimeout();
    state->stallTimeout = options.stallTimeout.count() > 0 ? options.stallTimeout : DefaultStallTimeout();
    state->maxBodyBytes = options.maxBodyBytes;
    state->expectedBytes = options.expectedBytes;
    state->hashBody = options.hashBody;
    state->keepPartFile = options.keepPartFile;
    state->onDone = options.onDone;
    state->lane = options.lane;
    state->deadlineBase = options.deadlineBase.count() > 0 ? options.deadlineBase : DefaultDeadlineBase();
    // There is no per-request option for the rate, so it comes from the default.
    state->minimumRate = DefaultMinimumRate();
    auto service = WebService::Shared();
    // The state must be filled in completely before this call, because the web thread may read it
    // from here on. It is passed without a move, since the handle built below needs it too.
    service->Submit(state);
    return WebRequest(std::move(state), std::move(service));
}

WebRequest WebRequest::Get(std::string url, const WebRequestOptions& options) {
    auto state = std::make_shared<WebRequestState>();
    state->method = WebMethod::Get;
    state->url = std::move(url);
    return Start(std::move(state), options);
}

WebRequest WebRequest::PostForm(std::string url, const FormFields& fields, const WebRequestOptions& options) {
    auto state = std::make_shared<WebRequestState>();
    state->method = WebMethod::PostForm;
    state->url = std::move(url);
    state->postBody = EncodeForm(fields);
    return Start(std::move(state), options);
}

WebRequest WebRequest::Download(std::string url, std::filesystem::path targetPath, const WebRequestOptions& options) {
    auto state = std::make_shared<WebRequestState>();
    state->method = WebMethod::Download;
    state->url = std::move(url);
    state->target = std::move(targetPath);
    return Start(std::move(state), options);
}

WebRequest::WebRequest(std::shared_ptr<WebRequestState> state, std::shared_ptr<WebService> service)
    : mState(std::move(state)), mService(std::move(service)) {}

// The moved-from handle has no state left: its destructor does nothing, while getters such as
// IsDone assert.
WebRequest::WebRequest(WebRequest&&) noexcept = default;

WebRequest& WebRequest::operator=(WebRequest&& other) noexcept {
    if (this != &other) {
        // Ends the request this handle held before its state is replaced; a defaulted assignment
        // would let that transfer run on. The self-check above keeps an assignment to itself from
        // aborting its own request.
        Abort();
        mState = std::move(other.mState);
        mService = std::move(other.mService);
    }
    return *this;
}

// Dropping the handle cancels an unfinished request, so the caller must keep it until the request
// is done.
WebRequest::~WebRequest() { Abort(); }

void WebRequest::Abort() {
    // The web thread holds the state too, so dropping our reference afterwards is safe whatever it is
    // doing; it sees the flag at its next look and ends the transfer there.
    if (!mState || mState->done.load(std::memory_order_acquire)) return;
    // The flag is set before the wake-up, so that the web thread finds it when it looks.
    mState->abortRequested.store(true);
    mService->Wake(*mState);
}

// ---- Reading ----

bool WebRequest::IsDone() const {
    SKIFF_ASSERT(mState);
    // The acquire load lets the getters below read the outcome, error, body and hash without a
    // lock; they touch those only after this returns true.
    return mState->done.load(std::memory_order_acquire);
}

// These three answer false while the request is still running, so false alone does not mean
// success.
bool WebRequest::IsNetworkError() const { return IsDone() && mState->outcome == WebOutcome::NetworkError; }
bool WebRequest::IsHttpError() const { return IsDone() && mState->outcome == WebOutcome::HttpError; }
// A local failure is a kind of network error here, so IsNetworkError is true for it as well; test
// this one first to tell them apart.
bool WebRequest::IsLocalError() const { return IsNetworkError() && mState->localFailure; }

const std::string& WebRequest::Md5() const { return IsDone() ? mState->md5 : EMPTY_TEXT; }

long WebRequest::ResponseCode() const {
    SKIFF_ASSERT(mState);
    // Readable before the request is done. The relaxed load gives only this number and says
    // nothing about the other fields.
    return mState->responseCode.load(std::memory_order_relaxed);
}

std::string WebRequest::Error() const { return IsDone() ? mState->error : std::string(); }

// The reference points into the shared state, so it must not be used after this handle is
// destroyed or assigned over. Bytes has the same limit.
const std::string& WebRequest::Text() const { return IsDone() ? mState->body : EMPTY_TEXT; }

std::span<const uint8_t> WebRequest::Bytes() const {
    const std::string& text = Text();
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

uint64_t WebRequest::DownloadedBytes() const {
    SKIFF_ASSERT(mState);
    return mState->downloadedBytes.load(std::memory_order_relaxed);
}

float WebRequest::DownloadProgress() const {
    SKIFF_ASSERT(mState);
    bool done = IsDone();
    // Success reports 1 even when the length was never known.
    if (done && mState->outcome == WebOutcome::Success) return 1.0f;
    int64_t length = mState->contentLength.load(std::memory_order_relaxed);
    // An unknown or zero length gives 0, which also keeps the division below from dividing by
    // zero.
    if (length <= 0) return 0.0f;
    double fraction = static_cast<double>(DownloadedBytes()) / static_cast<double>(length);
    // 250 of 1000 bytes gives 0.25; 1200 of 1000 would give 1.2 and is held at 1.
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

const std::string& WebRequest::Url() const {
    SKIFF_ASSERT(mState);
    return mState->url;
}

bool WebRequest::Wait(std::chrono::milliseconds limit) const {
    SKIFF_ASSERT(mState);
    std::unique_lock lock(mState->waitMutex);
    // The condition is tested before sleeping, so a finished request returns true at once and a
    // spurious wake-up goes back to waiting. False means the limit passed first.
    return mState->waitCondition.wait_for(lock, limit, [&] { return mState->done.load(std::memory_order_acquire); });
}

// ---- Defaults and helpers ----

void WebRequest::SetDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds stall) {
    // At least 1 ms, so the fallback in Start is always positive. The two values are stored
    // separately, so a request starting meanwhile may take one old and one new.
    gDefaultConnectMs.store(std::max<int64_t>(1, connect.count()));
    gDefaultStallMs.store(std::max<int64_t>(1, stall.count()));
}

std::chrono::milliseconds WebRequest::DefaultConnectTimeout() {
    return std::chrono::milliseconds(gDefaultConnectMs.load());
}
std::chrono::milliseconds WebRequest::DefaultStallTimeout() {
    return std::chrono::milliseconds(gDefaultStallMs.load());
}

void WebRequest::SetDefaultDeadline(std::chrono::milliseconds base, uint64_t bytesPerSecond) {
    gDefaultDeadlineMs.store(std::max<int64_t>(1, base.count()));
    gDefaultMinimumRate.store(std::max<uint64_t>(1, bytesPerSecond));
}

std::chrono::milliseconds WebRequest::DefaultDeadlineBase() {
    return std::chrono::milliseconds(gDefaultDeadlineMs.load());
}
uint64_t WebRequest::DefaultMinimumRate() { return gDefaultMinimumRate.load(); }

std::string WebRequest::EncodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // Any earlier pair has written at least its '=', so non-empty output means a separator is
        // due, even after an empty key and value. The pairs name: "a b" and tag: "x&y" give
        // "name=a+b&tag=x%26y".
        if (!out.empty()) out += '&';
        AppendFormEncoded(out, key);
        out += '=';
        AppendFormEncoded(out, value);
    }
    return out;
}

} // namespace skiff::engine
