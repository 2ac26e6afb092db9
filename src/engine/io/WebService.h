#pragma once
// The web threads: each runs one libcurl multi loop, so connections and TLS sessions are reused across
// the requests it runs. Lane 0 runs every request that asks for nothing else; requests that run side by
// side in bulk (a parallel download list) may spread over further lanes, so receiving, hashing and
// writing their bodies is not bound to one core. A lane's thread starts with its first request. The
// service is created on first use and stopped at process exit; requests hold it too, so it outlives the
// last one whatever the order of exit-time destruction.

#include <array>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace skiff::engine {

struct WebRequestState;

class WebService {
public:
    // Lanes beyond this many wrap around.
    static constexpr unsigned MAX_LANES = 8;

    // The process's service, started on the first call.
    static std::shared_ptr<WebService> Shared();

    WebService();
    // Ends every request still running as a network error, then joins the web threads.
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Hands a request to the web thread of its lane; its fields before `done` must be set already.
    void Submit(std::shared_ptr<WebRequestState> state);
    // Makes the request's web thread look at its requests now (after an abort was requested).
    void Wake(const WebRequestState& state);

private:
    struct Loop;
    struct Lane;

    // The lane's thread, started if it is not running yet; null once the service is stopping.
    Lane* LaneOf(const WebRequestState& state, bool start);

    std::mutex mMutex;
    std::array<std::unique_ptr<Lane>, MAX_LANES> mLanes; // guarded by mMutex; never replaced once set
    bool mStopping = false;                              // guarded by mMutex
};

} // namespace skiff::engine
