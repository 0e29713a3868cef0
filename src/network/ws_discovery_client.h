// WsDiscoveryClient: finds the computers that announce themselves by WS-Discovery (current
// Windows, and Samba hosts running wsdd): a Probe to the multicast group on UDP 3702, a Resolve
// for each answer that carries no transport address, and a WS-Transfer Get over HTTP to each
// computer for its name and workgroup. Every wait is bounded by the caller's deadline.
#pragma once

#include "base/cancel_token.h"
#include "network/discovered_computer.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ferrisk {

struct WsDiscoveryOptions {
    /// How long answers to the Probe and to the Resolves are awaited; the Gets may go on until
    /// the caller's deadline.
    std::chrono::milliseconds listen{2000};
    /// The UDP port of the group (3702 on every network; tests may choose another).
    std::uint16_t port = 3702;
    /// The IPv4 group, and the IPv6 group (link scope) tried on every interface that has IPv6.
    std::string ipv4Group = "239.255.255.250";
    std::string ipv6Group = "ff02::c";
    /// At most this many endpoints are followed up (Resolve, Get); later ones are ignored.
    std::size_t maxEndpoints = 256;
    /// At most this many datagrams are read; a flood beyond it is not looked at.
    std::size_t maxDatagrams = 4096;
};

class WsDiscoveryClient {
public:
    explicit WsDiscoveryClient(WsDiscoveryOptions options = {});

    /// The computers that answered, each with the address its answer came from. Returns at
    /// `deadline` at the latest, and at once when `cancel` is set.
    std::vector<DiscoveredComputer> Discover(std::chrono::steady_clock::time_point deadline,
                                             const CancelToken* cancel);

private:
    WsDiscoveryOptions options_;
};

} // namespace ferrisk
