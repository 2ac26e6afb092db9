// Recording and restoring one engine run's class-wide state.
#include "engine/loop/EngineContext.h"

#include "engine/assets/AssetPool.h"
#include "engine/io/Log.h"
#include "engine/io/WebRequest.h"

namespace skiff::engine {

EngineContext::EngineContext()
    : mPaths(Paths::Values()), mConnectTimeout(WebRequest::DefaultConnectTimeout()),
      mStallTimeout(WebRequest::DefaultStallTimeout()), mDeadlineBase(WebRequest::DefaultDeadlineBase()),
      mMinimumRate(WebRequest::DefaultMinimumRate()), mStandardError(Log::StandardErrorEnabled()) {}

EngineContext::~EngineContext() {
    // The kept assets first: an asset's destruction may still log, and reads no folder.
    AssetPool::UnloadAll();
    WebRequest::SetDefaultTimeouts(mConnectTimeout, mStallTimeout);
    WebRequest::SetDefaultDeadline(mDeadlineBase, mMinimumRate);
    Paths::Restore(mPaths);
    Log::SetStandardErrorEnabled(mStandardError);
}

} // namespace skiff::engine
