#pragma once
// Delivers a run of received frames to the scripts' "network.onmessage" from a small Lua loop, compiled
// once per state: the JIT then runs look-up, string making and handler as one piece of machine code,
// without crossing the C API for every message. It reads the frames through a cursor the host owns, and
// moves the cursor past each frame before calling the handler, so after a raise the host knows exactly
// which frames were delivered. Without the FFI or bit library the host delivers frame by frame itself.

#include "engine/lua/StateCore.h"

#include <cstdint>
#include <memory>

namespace skiff::host {

// Read by the Lua loop through the FFI: keep it standard layout and in step with the loop's declaration.
struct RunCursor {
    const uint8_t* data = nullptr; // the run: frames of a 2-byte big-endian length and the payload
    int32_t at = 0;                // offset of the next frame
    int32_t left = 0;              // frames not yet delivered
    const bool* open = nullptr;    // the state's open flag: a handler disposing of the state ends the loop
};

class RunDeliverer {
public:
    RunDeliverer() = default;
    ~RunDeliverer();
    RunDeliverer(const RunDeliverer&) = delete;
    RunDeliverer& operator=(const RunDeliverer&) = delete;

    // Pushes the loop (a function of one light userdata, the cursor) and returns true; or pushes
    // nothing and returns false when the state has no FFI or bit library. Made once per state.
    bool Push(engine::lua::StateCore& core);

private:
    void Release();

    const engine::lua::StateCore* mPreparedFor = nullptr;
    std::weak_ptr<engine::lua::StateCore> mPreparedCore;
    int mRef = LUA_NOREF; // LUA_REFNIL when the state has no FFI or bit library
};

} // namespace skiff::host
