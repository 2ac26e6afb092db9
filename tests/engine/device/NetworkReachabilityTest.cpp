// The reachability rule over interface lists, and the interface list of this machine.
#include "engine/device/NetworkReachability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace skiff::engine {
namespace {

// Tests the rule that turns a list of interfaces into one reachability value, and then the real
// list of the machine running the tests. This helper builds one entry whose defaults describe a
// working link, so a row of the table spells out only what sets its case apart. The rule is tested
// on invented lists and gives the same result on every machine, while the listing test looks at
// the host and skips itself where no loopback is switched on.
NetworkInterface Interface(const char* name, std::vector<std::string> addresses, bool up = true, bool running = true,
                           bool loopback = false) {
    return NetworkInterface{.name = name,
                            .up = up,
                            .running = running,
                            .loopback = loopback,
                            .addresses = std::move(addresses),
                            .hardwareAddress = {}};
}

TEST(NetworkReachability, DecidedFromTheInterfaces) {
    using enum NetworkReachability;
    const NetworkInterface loopback = Interface("lo", {"127.0.0.1", "::1"}, true, true, true);
    struct Case {
        const char* name;
        std::vector<NetworkInterface> interfaces;
        NetworkReachability expected;
    };
    const Case cases[] = {
        {"no interfaces", {}, NotReachable},
        {"loopback only", {loopback}, NotReachable},
        {"loopback flag wins over its name", {Interface("eth0", {"10.0.0.2"}, true, true, true)}, NotReachable},
        {"up with an IPv4 address", {loopback, Interface("eth0", {"192.0.2.2"})}, ReachableViaLocalAreaNetwork},
        {"up with a global IPv6 address",
         {Interface("wlan0", {"fe80::1", "2001:db8::5"})},
         ReachableViaLocalAreaNetwork},
        {"switched off", {Interface("eth0", {"192.0.2.2"}, false, false)}, NotReachable},
        {"up without a link", {Interface("eth0", {"192.0.2.2"}, true, false)}, NotReachable},
        {"up without addresses", {Interface("eth0", {})}, NotReachable},
        {"link-local addresses only", {Interface("eth0", {"169.254.3.4", "fe80::fc:ff:fe00:1"})}, NotReachable},
        {"unspecified and unparseable addresses",
         {Interface("eth0", {"0.0.0.0", "::", "not-an-address"})},
         NotReachable},
        {"mapped loopback address", {Interface("eth0", {"::ffff:127.0.0.1"})}, NotReachable},
        {"cellular modem", {loopback, Interface("rmnet_data0", {"100.64.1.2"})}, ReachableViaCarrierDataNetwork},
        {"cellular without address", {Interface("wwan0", {})}, NotReachable},
        {"local network wins over cellular",
         {Interface("rmnet0", {"100.64.1.2"}), Interface("wlan0", {"192.168.1.9"})},
         ReachableViaLocalAreaNetwork},
    };
    for (const Case& c : cases) {
        // Adds the name of the row to a failure, which would otherwise show only two enum values.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecideReachability(c.interfaces), c.expected);
    }
}

TEST(NetworkInterfaces, ListsTheLoopbackWithItsFlagsAndAddress) {
    auto interfaces = ListNetworkInterfaces();
    // Everything below reads the list, so the test cannot go on without one.
    ASSERT_TRUE(interfaces.Ok()) << interfaces.ErrorText();
    auto lo =
        std::find_if(interfaces->begin(), interfaces->end(), [](const NetworkInterface& i) { return i.name == "lo"; });
    // The end check comes first because lo may be read only if the search found something.
    // Restricted environments can lack a loopback, which is no fault of the listing.
    if (lo == interfaces->end() || !lo->up) GTEST_SKIP() << "this machine has no loopback interface switched on";
    EXPECT_TRUE(lo->loopback);
    EXPECT_NE(std::find(lo->addresses.begin(), lo->addresses.end(), "127.0.0.1"), lo->addresses.end());
    EXPECT_TRUE(lo->hardwareAddress.empty()); // all zeros counts as none
    // Each interface appears once, although the system lists one entry per address.
    for (const NetworkInterface& i : *interfaces)
        EXPECT_EQ(std::count_if(interfaces->begin(), interfaces->end(),
                                [&](const NetworkInterface& j) { return j.name == i.name; }),
                  1)
            << i.name;
}

} // namespace
} // namespace skiff::engine
