// DiscoveredComputer: one computer of the network as discovery found it: its name, its
// workgroup or domain when known, its addresses and which sources reported it.
#pragma once

#include <string>
#include <vector>

namespace ferrisk {

/// The sources of network discovery, as bits of DiscoveredComputer::sources.
enum DiscoverySource : unsigned {
    kSourceBrowseList = 1,  ///< the SMB1 browse lists of the master browsers
    kSourceWsDiscovery = 2, ///< WS-Discovery (what current Windows and wsdd announce)
    kSourceMdns = 4,        ///< mDNS/DNS-SD "_smb._tcp" services (Avahi)
};

/// One computer found by discovery.
struct DiscoveredComputer {
    /// The computer's name, as the "\\NAME" target carries it.
    std::string name;
    /// Its workgroup or domain; empty when no source told it.
    std::string workgroup;
    /// Its addresses in the order learned (IPv4 dotted, IPv6 text); empty for a computer known
    /// from the browse lists only, whose name NetBIOS resolves.
    std::vector<std::string> addresses;
    /// DiscoverySource bits.
    unsigned sources = 0;
};

/// The sources as ferrisk-cli --discover -o tsv prints them: "browse-list", "ws-discovery" and
/// "mdns", separated by commas, in that order.
std::string DiscoverySourcesText(unsigned sources);

/// The first IPv4 address of `addresses`, or empty.
std::string FirstIpv4Address(const std::vector<std::string>& addresses);

/// The address a computer is reached at: the first IPv4 address of `addresses`, else the first
/// IPv6 address (a computer on an IPv6-only network), else empty.
std::string ReachableAddress(const std::vector<std::string>& addresses);

} // namespace ferrisk
