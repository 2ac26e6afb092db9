#pragma once
// Web requests: GET (text or bytes), URL-encoded form POST, and downloads streamed into a file. Each
// request runs on a web thread (one libcurl multi loop per thread, shared by the requests of its lane,
// so connections are reused; TLS peers are verified); the main thread reads its progress and, once
// IsDone(), its result.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace skiff::engine {

struct WebRequestState;
class WebService;

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

struct WebRequestOptions {
    // How long connecting (name look-up, TCP and TLS) may take. Zero: the process default.
    std::chrono::milliseconds connectTimeout{0};
    // How long a connected request may go without receiving anything before it fails. Zero: the
    // process default.
    std::chrono::milliseconds stallTimeout{0};
    // The largest body accepted. Zero: 256 MiB for a body kept in memory, 4 GiB for a download.
    uint64_t maxBodyBytes = 0;
    // The exact length the body must have when the caller knows it (a version list's size): a
    // Content-Length that disagrees is refused before any body byte is kept, and so is a longer or a
    // shorter body.
    std::optional<uint64_t> expectedBytes;
    // Hash the body with MD5 while it arrives, so the digest is ready the moment the request is done.
    bool hashBody = false;
    // A download's complete body stays in "<target>.part" for the caller to move into place after
    // checks of its own, saving the rename over the target. Failures still remove the .part file.
    bool keepPartFile = false;
    // The fixed part of the request's overall deadline; the deadline grows with the body's size (the
    // expected size, else the announced one) at the process's slowest accepted rate. Zero: the process
    // default. A trickle that never stalls long enough for the stall time-out still ends.
    std::chrono::milliseconds deadlineBase{0};
    // Called once when the request is done, on the web thread (or on the starting thread when it ends
    // before it starts). It must be quick and must not wait for the main thread; it lets a caller chain
    // the next request without waiting for a frame.
    std::function<void()> onDone;
    // The web thread that runs the request (WebService's lanes; 0, the default, runs everything else).
    // Requests of different lanes never share a connection; a bulk of parallel transfers spread over
    // lanes is not bound to one core.
    unsigned lane = 0;
};

class WebRequest {
public:
    // Each starts the request at once. Only http and https URLs (and redirects to them) are followed.
    static WebRequest Get(std::string url, const WebRequestOptions& options = {});
    static WebRequest PostForm(std::string url, const FormFields& fields, const WebRequestOptions& options = {});
    // Streams the body into `<targetPath>.part` (creating the target's folder) and renames it over
    // `targetPath` only after a complete 2xx response (all of Content-Length, when it was given).
    // Any failure removes the .part file and leaves an existing target untouched. Two downloads into
    // one target at the same time would share the .part file; callers fetch one file at a time.
    static WebRequest Download(std::string url, std::filesystem::path targetPath,
                               const WebRequestOptions& options = {});

    WebRequest(WebRequest&&) noexcept;
    // Cancels the request this one held, if unfinished, before taking the other's.
    WebRequest& operator=(WebRequest&&) noexcept;
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;
    // Cancels a request that has not finished.
    ~WebRequest();

    // Cheap (one atomic load); true once the result below is final.
    bool IsDone() const;
    // Done, and the request failed without a usable HTTP response (refused, time-out, cut short, an
    // aborted request, a file that could not be written).
    bool IsNetworkError() const;
    // Done, and the server answered with a status outside 200-299.
    bool IsHttpError() const;
    bool Failed() const { return IsNetworkError() || IsHttpError(); }
    // Done, and the failure was ours, not the network's: the local file could not be created, written
    // or moved into place (a name the file system cannot hold, a full disk). Also a network error.
    bool IsLocalError() const;

    // The last HTTP status seen so far, 0 before any.
    long ResponseCode() const;
    // What went wrong, once done and failed; empty otherwise.
    std::string Error() const;
    // The body kept in memory (GET and POST; for an HTTP error, the error page), once done; empty
    // before that and for downloads. Valid while this request lives.
    const std::string& Text() const;
    std::span<const uint8_t> Bytes() const;

    // The MD5 of the body in lower-case hexadecimal, once done successfully with `hashBody`; empty otherwise.
    const std::string& Md5() const;

    // Body bytes received so far; readable at any time.
    uint64_t DownloadedBytes() const;
    // Received / Content-Length while the length is known; 1 once done successfully; 0 otherwise.
    float DownloadProgress() const;

    const std::string& Url() const;

    // Cancels the request; it then ends as a network error ("request aborted") unless it had finished.
    void Abort();

    // Blocks until done or until the limit passes; returns IsDone(). For tools and tests: the frame
    // loop polls IsDone() instead.
    bool Wait(std::chrono::milliseconds limit) const;

    // The time-outs used when a request's options leave them at zero (10 s connect, 15 s stall until set).
    static void SetDefaultTimeouts(std::chrono::milliseconds connect, std::chrono::milliseconds stall);
    static std::chrono::milliseconds DefaultConnectTimeout();
    static std::chrono::milliseconds DefaultStallTimeout();
    // The overall deadline of a request: `base` plus its size at `bytesPerSecond` (60 s and 16 KiB/s
    // until set). What a run sets of these ends with the run (its EngineContext puts them back).
    static void SetDefaultDeadline(std::chrono::milliseconds base, uint64_t bytesPerSecond);
    static std::chrono::milliseconds DefaultDeadlineBase();
    static uint64_t DefaultMinimumRate();

    // application/x-www-form-urlencoded text of the fields, in order ("a=1&b=x+y%26z").
    static std::string EncodeForm(const FormFields& fields);

private:
    WebRequest(std::shared_ptr<WebRequestState> state, std::shared_ptr<WebService> service);
    static WebRequest Start(std::shared_ptr<WebRequestState> state, const WebRequestOptions& options);

    std::shared_ptr<WebRequestState> mState;
    std::shared_ptr<WebService> mService;
};

} // namespace skiff::engine
