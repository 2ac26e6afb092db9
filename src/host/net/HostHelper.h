#pragma once
// A small address helper: tags a host text with its address family and reads the tag back. The
// connection itself picks the family from name resolution and does not use it.

#include <string>

namespace skiff::host {

enum class AddressFamily { InterNetwork, InterNetworkV6 };

struct Address {
    std::string host;
    AddressFamily family = AddressFamily::InterNetwork;
};

class HostHelper {
public:
    // `host` + "&&ipv4".
    static std::string GetIPAddress(const std::string& host);
    // The IPv6 family when the tag says "ipv6", otherwise `host` unchanged with IPv4; logs the host.
    static Address ConvertIPAddress(const std::string& host);
};

} // namespace skiff::host
