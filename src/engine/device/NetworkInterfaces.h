#pragma once
// The machine's network interfaces, as the operating system lists them: name, state, addresses and
// hardware address. Read for network reachability and for the device id built from a hardware address.

#include "engine/base/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skiff::engine {

struct NetworkInterface {
    std::string name;
    bool up = false;      // switched on
    bool running = false; // has a link (a cable plugged in, a radio associated)
    bool loopback = false;
    // IPv4 and IPv6 addresses in numeric text form ("192.0.2.2", "fe80::1").
    std::vector<std::string> addresses;
    // Empty when the interface has none; an all-zero address (the loopback's) counts as none.
    std::vector<uint8_t> hardwareAddress;
};

// Every interface once, in the order the system first lists it. Fails with the system's error text when
// the list cannot be read.
Result<std::vector<NetworkInterface>> ListNetworkInterfaces();

} // namespace skiff::engine
