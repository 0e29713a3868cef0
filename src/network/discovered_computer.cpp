// DiscoveredComputer: the texts of its sources and the address a share client uses.
#include "network/discovered_computer.h"

#include "base/ip_literal.h"
#include "network/computer_names.h"

#include <utility>

namespace ferrisk {

// Only the three known bits are read, always in this fixed order: sources 5 gives
// "browse-list,mdns", and 0 gives an empty text.
std::string DiscoverySourcesText(unsigned sources) {
    std::string text;
    for (const auto& [bit, name] :
         {std::pair{kSourceBrowseList, "browse-list"},
          std::pair{kSourceWsDiscovery, "ws-discovery"}, std::pair{kSourceMdns, "mdns"}})
        if (sources & bit)
            text += (text.empty() ? "" : ",") + std::string(name);
    return text;
}

std::string FirstIpv4Address(const std::vector<std::string>& addresses) {
    for (const auto& address : addresses)
        if (IsIpv4Address(address))
            return address;
    return {};
}

std::string ReachableAddress(const std::vector<std::string>& addresses) {
    if (std::string v4 = FirstIpv4Address(addresses); !v4.empty())
        return v4;
    for (const auto& address : addresses)
        if (IsIpv6Address(address))
            return address;
    return {};
}

} // namespace ferrisk
