#pragma once
// The owner of one host run's process-wide state. What scripts and managers see as class-wide (the facade
// in its slot, with the script-call cache it keeps; GameConst's values, the loaded configuration, the
// attached stored settings, the boot's links, the launch script folders, the worker queue, the analytics
// account and SDK, the bridge's streaming path, the file cipher's salt) stays class-wide to them, but it
// ends with the run: the context puts all of it back to its launch state when it is destroyed, so one
// process can run host after host (each test case gets a fresh one, with its HostApplication or on its
// own). The engine's share of the run's state is the App's EngineContext.

namespace skiff::host {

class HostContext {
public:
    HostContext() = default;
    // Runs after every object of the run is gone (HostApplication destroys its app first).
    ~HostContext();
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;
};

} // namespace skiff::host
