#pragma once
// The web thread: one libcurl multi loop that runs every WebRequest of the process, so connections and
// TLS sessions are reused across requests. Created on first use and stopped at process exit; requests
// hold it too, so it outlives the last one whatever the order of exit-time destruction.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skiff::engine {

struct WebRequestState;

class WebService {
public:
    // The process's service, started on the first call.
    static std::shared_ptr<WebService> Shared();

    WebService();
    // Ends every request still running as a network error, then joins the web thread.
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Hands a request to the web thread; its fields before `done` must be set already.
    void Submit(std::shared_ptr<WebRequestState> state);
    // Makes the web thread look at its requests now (after an abort was requested).
    void Wake();

private:
    struct Loop;

    std::mutex mMutex;
    std::vector<std::shared_ptr<WebRequestState>> mIncoming; // guarded by mMutex
    bool mStopping = false;                                  // guarded by mMutex
    std::unique_ptr<Loop> mLoop;                             // touched by the web thread only, after start
    std::thread mThread;
};

} // namespace skiff::engine
