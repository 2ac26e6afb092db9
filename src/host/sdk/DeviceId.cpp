// Walking the network interfaces for the device id.
#include "host/sdk/DeviceId.h"

#include "engine/device/NetworkInterfaces.h"

namespace skiff::host {

// Returns the first non-empty hardware address in list order, writing each byte as two digits,
// high half first (0x3C gives "3C"), or an empty text when the interfaces cannot be listed.
std::string HardwareAddressText() {
    auto interfaces = engine::ListNetworkInterfaces();
    if (!interfaces) return {};
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string result;
    for (const engine::NetworkInterface& networkInterface : *interfaces) {
        result.clear();
        for (uint8_t byte : networkInterface.hardwareAddress) {
            result += DIGITS[byte >> 4];
            result += DIGITS[byte & 15];
        }
        // An "en0" without an address also ends the search, with an empty result.
        if (networkInterface.name == "en0" || !result.empty()) break;
    }
    return result;
}

} // namespace skiff::host
