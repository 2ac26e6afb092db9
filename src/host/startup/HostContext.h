#pragma once
// The owner of one host run's process-wide state. What scripts and managers see as class-wide (the facade
// in its slot, GameConst's values, the loaded configuration, the attached stored settings, the boot's
// links, the launch script folders) stays class-wide to them, but it ends with the run: the context puts
// all of it back to its launch state when it is destroyed, so one process can run host after host (each
// test case gets a fresh one with its HostApplication).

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
