#pragma once
// A fresh run for one test case that makes no HostApplication of its own (or wants state that outlives
// several): whatever the case changes of the engine's and the host's class-wide state (the folders, the
// web limits, the kept assets, the facade, GameConst's values, the configuration, the boot's links) ends
// with it. Declared first in a fixture, so that it is destroyed last.

#include "engine/loop/EngineContext.h"
#include "host/startup/HostContext.h"

namespace skiff::test {

class RunContext {
public:
    RunContext() = default;
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

private:
    // The host's state goes first: its facade's mediators may still log or read a folder as they go.
    engine::EngineContext mEngine;
    host::HostContext mHost;
};

} // namespace skiff::test
