// The address tag helper.
#include "host/net/HostHelper.h"

#include "engine/io/Log.h"

namespace skiff::host {

std::string HostHelper::GetIPAddress(const std::string& host) { return host + "&&ipv4"; } // sic: a fixed name

Address HostHelper::ConvertIPAddress(const std::string& host) {
    std::string tagged = GetIPAddress(host);
    size_t separator = tagged.find("&&");
    Address address{host, AddressFamily::InterNetwork};
    if (separator != std::string::npos) {
        std::string first = tagged.substr(0, separator);
        std::string rest = tagged.substr(separator + 2);
        std::string second = rest.substr(0, rest.find("&&"));
        if (second == "ipv6") address = Address{first, AddressFamily::InterNetworkV6}; // sic: a fixed name
    }
    // Log text read by people watching the device log.
    engine::Log::Info("Convert Address Host:" + address.host); // sic: log readers
    return address;
}

} // namespace skiff::host
