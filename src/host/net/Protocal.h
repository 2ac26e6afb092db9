#pragma once
// The event codes of the game-server connection, as scripts and the network manager see them, and the
// two kinds of disconnection. ("Protocal" is the name scripts use; keep the spelling.)

#include <cstdint>

namespace skiff::host {

struct Protocal {
    static constexpr int32_t Connect = 101;       // the attempt completed and reading has started
    static constexpr int32_t Exception = 102;     // reading failed; the connection was closed
    static constexpr int32_t Disconnect = 103;    // the peer closed the connection
    static constexpr int32_t Message = 104;       // one complete frame arrived
    static constexpr int32_t ConnectFailed = 105; // the attempt failed or timed out
};

// Why a connection ended: selects event 102 or 103.
enum class DisType : int32_t { Exception = 0, Disconnect = 1 };

} // namespace skiff::host
