#pragma once
// The device id the bridge reports: a hardware address of the machine's interfaces as upper-case
// hexadecimal digits without separators, chosen the way the network manager chooses it (the first
// interface with one, "en0" preferred when it comes first).

#include <string>

namespace skiff::host {

std::string HardwareAddressText();

} // namespace skiff::host
