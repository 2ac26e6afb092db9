#pragma once
// A small HTTP content server on loopback, built on cpp-httplib: serves a folder and in-memory files,
// keeps a log of what was asked for, and on request misbehaves the ways real content servers do
// (refusing connections, failing, stalling, cutting bodies short, lying about their length). `skiff
// serve` runs it with no faults; tests and benchmarks switch faults per path.

#include "engine/base/Result.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::tools {

struct ServedRequest {
    std::string method;
    std::string path;   // decoded, without the query string, starting with '/'
    std::string target; // exactly as the client sent it: path and query string
    std::string body;
    std::multimap<std::string, std::string> params; // query and form fields, decoded
    int status = 0;     // the status sent; 0 when the connection was dropped without an answer
    int remotePort = 0; // the client's port: requests over one reused connection share it
};

enum class FaultKind {
    Status,       // answer with `status` and a short text body (404, 500, 503...)
    Stall,        // send the headers, then nothing until the client leaves or the stall limit passes
    StallHalfway, // send the headers and half of the body, then stall like Stall
    CutShort,     // send the headers with the real length and only half of the body, then close
    WrongLength,  // declare 1024 bytes more than the body has, send the body, then close
    Drop,         // close the connection without answering
    ShortLength,  // declare 16 bytes fewer than the body (or none when smaller), send all of it, keep the connection
    Drip,         // send the body one byte at a time, a pause of 100 ms after each, until the stall limit
    Endless,      // a chunked body of zeros that never ends (until the client leaves or the stall limit)
    HugeLength,   // declare 2 GiB, then send zeros until the client leaves or the stall limit passes
};

struct Fault {
    FaultKind kind = FaultKind::Status;
    int status = 503;
    int times = -1; // how many requests it still hits; -1: every one until cleared

    static Fault Status(int status) { return {FaultKind::Status, status, -1}; }
    static Fault Stall() { return {FaultKind::Stall, 200, -1}; }
    static Fault StallHalfway() { return {FaultKind::StallHalfway, 200, -1}; }
    static Fault CutShort() { return {FaultKind::CutShort, 200, -1}; }
    static Fault WrongLength() { return {FaultKind::WrongLength, 200, -1}; }
    static Fault Drop() { return {FaultKind::Drop, 0, -1}; }
    static Fault ShortLength() { return {FaultKind::ShortLength, 200, -1}; }
    static Fault Drip() { return {FaultKind::Drip, 200, -1}; }
    static Fault Endless() { return {FaultKind::Endless, 200, -1}; }
    static Fault HugeLength() { return {FaultKind::HugeLength, 200, -1}; }
    Fault Times(int count) const {
        Fault fault = *this;
        fault.times = count;
        return fault;
    }
};

class ContentServer {
public:
    // The fault path that matches every request without a fault of its own.
    static constexpr std::string_view ANY_PATH = "*";

    // Serves `root` (when not empty) beneath in-memory files, which take precedence.
    explicit ContentServer(std::filesystem::path root = {});
    // Stops the server; stalled answers are released at once.
    virtual ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Listens on host:port (port 0: one the system picks) and serves on background threads. Fails when
    // the address cannot be bound or the server already runs.
    [[nodiscard]] engine::Result<void> Start(int port = 0, const std::string& host = "127.0.0.1");
    // Closes the listening socket and every open connection, and waits for the serving threads.
    void Stop();
    bool IsRunning() const;

    int Port() const;
    // "http://HOST:PORT/"
    std::string BaseUrl() const;
    // BaseUrl() + path, with a leading '/' of the path dropped.
    std::string Url(std::string_view path) const;

    // ---- Content ----
    // Paths are URL paths; a leading '/' is optional. A folder file is served only when its path passes
    // the engine's safe-name check.
    void SetRoot(std::filesystem::path root);
    const std::filesystem::path& Root() const;
    void SetFile(std::string_view path, std::string bytes);
    void RemoveFile(std::string_view path);

    // ---- Faults (all off until set) ----
    void SetFault(std::string_view path, Fault fault);
    void FailNext(std::string_view path, int count, int status) { SetFault(path, Fault::Status(status).Times(count)); }
    void ClearFault(std::string_view path);
    void ClearFaults();
    // Refusing closes the listening socket and every open connection, so clients get "connection
    // refused" while the port stays reserved for this server; turning it off listens on the same port
    // again (which fails if something else took the port meanwhile).
    [[nodiscard]] engine::Result<void> SetRefusing(bool refusing);
    bool IsRefusing() const;
    // The longest a stalled answer holds its connection (10 s until set).
    void SetStallLimit(std::chrono::milliseconds limit);

    // ---- Request log ----
    // The latest requests in arrival order (at most the last 10000); counts are kept for all of them.
    std::vector<ServedRequest> Requests() const;
    size_t RequestCount(std::string_view path) const;
    size_t TotalRequests() const;
    void ClearRequests();
    // Called on a serving thread for every request, after it was logged (for `skiff serve` output).
    void SetRequestObserver(std::function<void(const ServedRequest&)> observer);

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace skiff::tools
