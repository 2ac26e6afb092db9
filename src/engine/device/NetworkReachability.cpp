// The reachability rule over a list of interfaces.
#include "engine/device/NetworkReachability.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace skiff::engine {

namespace {

// Whether a numeric address can carry traffic beyond its own link. Unparseable text cannot.
bool IsRoutable(const std::string& text) {
    in_addr v4{};
    // inet_pton returns 1 only for a valid address of the family asked for, so other text falls
    // through to the IPv6 attempt.
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        uint32_t host = ntohl(v4.s_addr);
        bool unspecified = host == 0;
        bool loopback = (host >> 24) == 127;
        bool linkLocal = (host >> 16) == 0xA9FE; // 169.254.0.0/16, picked when no server gave an address
        return !unspecified && !loopback && !linkLocal;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_LINKLOCAL(&v6)) return false;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            char mapped[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &v6.s6_addr[12], mapped, sizeof mapped);
            return IsRoutable(mapped);
        }
        return true;
    }
    return false;
}

bool IsCellularName(std::string_view name) {
    constexpr std::array<std::string_view, 4> prefixes = {"rmnet", "ccmni", "wwan", "pdp_ip"};
    for (std::string_view prefix : prefixes) {
        // Matches the start only, so that numbered names such as "rmnet0" count.
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

} // namespace

NetworkReachability DecideReachability(const std::vector<NetworkInterface>& interfaces) {
    bool carrier = false;
    for (const NetworkInterface& candidate : interfaces) {
        if (!candidate.up || !candidate.running || candidate.loopback) continue;
        bool routable = false;
        for (const std::string& address : candidate.addresses) routable = routable || IsRoutable(address);
        if (!routable) continue;
        // A usable interface that is not cellular decides at once, wherever it stands in the list.
        // Names outside the prefixes, "tun0" for example, count as local area network.
        if (!IsCellularName(candidate.name)) return NetworkReachability::ReachableViaLocalAreaNetwork;
        // Only remembered, because a later interface may still be a local one.
        carrier = true;
    }
    return carrier ? NetworkReachability::ReachableViaCarrierDataNetwork : NetworkReachability::NotReachable;
}

NetworkReachability CurrentReachability() {
    auto interfaces = ListNetworkInterfaces();
    // Failing to read the list is logged and reported as not reachable, and this must come before
    // the result is dereferenced.
    SKIFF_LOG_RETURN_IF(!interfaces, Log::Warning, interfaces.ErrorText(), NetworkReachability::NotReachable);
    return DecideReachability(*interfaces);
}

} // namespace skiff::engine
