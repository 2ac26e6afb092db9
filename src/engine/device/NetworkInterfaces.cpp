// Reading the interface list from getifaddrs, merging its one-entry-per-address records by name.
#include "engine/device/NetworkInterfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace skiff::engine {

namespace {

// Walks the linked list from getifaddrs and folds its records into one NetworkInterface per name,
// in order of first appearance. An interface with a link-layer, an IPv4 and an IPv6 record thus
// becomes one entry with a hardware address and two address texts. The system's list is freed when
// the function returns, so everything kept is copied out of it.
struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// Anything but AF_INET is read as IPv6, so callers must pass one of these two families. Only the
// address is converted, without an IPv6 scope suffix such as "%eth0". Returns an empty text on
// failure.
std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* raw = address->sa_family == AF_INET
                          ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr)
                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    if (inet_ntop(address->sa_family, raw, text, sizeof text) == nullptr) return {};
    return text;
}

std::vector<uint8_t> HardwareAddress(const sockaddr* address) {
    const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
    // The reported length is capped at the size of the array, so the copy below cannot read past
    // it.
    size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
    std::vector<uint8_t> bytes(link->sll_addr, link->sll_addr + length);
    if (std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; })) bytes.clear();
    return bytes;
}

} // namespace

Result<std::vector<NetworkInterface>> ListNetworkInterfaces() {
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0)
        return MakeError(std::string("cannot list the network interfaces: ") + std::strerror(errno));
    // Owned only after getifaddrs succeeded, since on failure there is no list to free.
    std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    std::vector<NetworkInterface> interfaces;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_name == nullptr) continue;
        auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const NetworkInterface& known) { return known.name == entry->ifa_name; });
        if (found == interfaces.end()) {
            NetworkInterface added;
            added.name = entry->ifa_name;
            interfaces.push_back(std::move(added));
            // push_back may move the elements, so the iterator is taken again.
            found = interfaces.end() - 1;
        }
        // The flags are the interface's, repeated on each of its entries.
        found->up = (entry->ifa_flags & IFF_UP) != 0;
        found->running = (entry->ifa_flags & IFF_RUNNING) != 0;
        found->loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        const sockaddr* address = entry->ifa_addr;
        // Skipped only after the flags are stored, so an interface without any address is still
        // listed.
        if (address == nullptr) continue;
        if (address->sa_family == AF_INET || address->sa_family == AF_INET6) {
            std::string text = AddressText(address);
            if (!text.empty()) found->addresses.push_back(std::move(text));
        } else if (address->sa_family == AF_PACKET) {
            found->hardwareAddress = HardwareAddress(address);
        }
    }
    return interfaces;
}

} // namespace skiff::engine
