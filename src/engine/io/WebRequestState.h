#pragma once
// The state one web request shares between the main thread (its WebRequest handle) and the web thread
// (WebService). Shared ownership keeps it alive for whichever side lets go last.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace skiff::engine {

enum class WebMethod { Get, PostForm, Download };

enum class WebOutcome { Pending, Success, NetworkError, HttpError };

struct WebRequestState {
    // ---- Set before the request is handed to the web thread; read-only afterwards ----
    WebMethod method = WebMethod::Get;
    std::string url;
    std::string postBody;
    std::filesystem::path target;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds stallTimeout{0};
    uint64_t maxBodyBytes = 0;
    std::optional<uint64_t> expectedBytes;
    bool hashBody = false;
    bool keepPartFile = false;
    std::chrono::milliseconds deadlineBase{0};
    uint64_t minimumRate = 0; // bytes per second the deadline allows for the body
    std::function<void()> onDone;
    unsigned lane = 0; // the web thread that runs it (see WebService)

    // ---- Readable by any thread at any time ----
    std::atomic<bool> done{false};           // set last, with release order, by the web thread
    std::atomic<bool> abortRequested{false}; // set by the main thread
    std::atomic<uint64_t> downloadedBytes{0};
    std::atomic<int64_t> contentLength{-1}; // -1 while unknown
    std::atomic<long> responseCode{0};

    // ---- Written by the web thread only before `done`; read by others only after seeing `done` ----
    WebOutcome outcome = WebOutcome::Pending;
    std::string error;
    std::string body;
    std::string md5; // with hashBody, after a success
    bool localFailure = false;

    // Lets Wait() sleep instead of polling; `done` is stored under this mutex.
    std::mutex waitMutex;
    std::condition_variable waitCondition;
};

} // namespace skiff::engine
