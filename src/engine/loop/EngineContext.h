#pragma once
// The owner of one engine run's process-wide state. The engine's class-wide services (the application's
// folders, the web requests' default limits, the log's standard-error switch, the pool of assets kept after
// their bundles closed) stay class-wide to their callers, as the platform's own are, but a run's changes
// to them end with the run: the context records them when it is made and puts them back when it is
// destroyed. Every App holds one; a test that changes them without an App makes its own per case.

#include "engine/io/Paths.h"

#include <chrono>
#include <cstdint>

namespace skiff::engine {

class EngineContext {
public:
    EngineContext();
    // Destroys every asset still kept in the pool, as a full restart does (nothing of the run may still use
    // them: the App's world is gone by then), and restores the recorded values.
    ~EngineContext();
    EngineContext(const EngineContext&) = delete;
    EngineContext& operator=(const EngineContext&) = delete;

private:
    PathValues mPaths;
    std::chrono::milliseconds mConnectTimeout;
    std::chrono::milliseconds mStallTimeout;
    std::chrono::milliseconds mDeadlineBase;
    uint64_t mMinimumRate;
    bool mStandardError;
};

} // namespace skiff::engine
