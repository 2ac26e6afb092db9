#pragma once
// Network reachability: whether the device can reach the internet, and through which kind of network,
// decided from its interfaces.

#include "engine/device/NetworkInterfaces.h"

#include <vector>

namespace skiff::engine {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

// The reachability a list of interfaces gives. An interface counts when it is up, has a link, is not the
// loopback and has an address that can leave the link (link-local, loopback and unspecified addresses
// do not). A counting interface named like a phone's cellular modem (rmnet*, ccmni*, wwan*, pdp_ip*)
// reaches through carrier data; any other reaches through a local area network, and wins over carrier
// data when both are present, as a phone prefers its Wi-Fi.
NetworkReachability DecideReachability(const std::vector<NetworkInterface>& interfaces);

// The reachability of this machine now. An unreadable interface list counts as not reachable (and is
// logged as a warning).
NetworkReachability CurrentReachability();

} // namespace skiff::engine
