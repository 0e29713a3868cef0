// NetworkDiscovery: finds the computers of the network from every source a current network
// offers, all at once and within one bound: the SMB1 browse lists (where the network still has
// a master browser), WS-Discovery and mDNS/DNS-SD. What they report is merged into one list.
#pragma once

#include "base/cancel_token.h"
#include "network/computer_list.h"
#include "network/smb_options.h"
#include "network/ws_discovery_client.h"

#include <chrono>

namespace ferrisk {

struct DiscoveryOptions {
    /// The longest discovery takes; what the sources found by then is the result.
    std::chrono::milliseconds bound{4000};
    /// The browse lists are read through a ferrisk-smb helper with these settings.
    SmbOptions smb;
    WsDiscoveryOptions wsDiscovery;
    bool browseLists = true;
    bool useWsDiscovery = true;
    bool useMdns = true;
};

class NetworkDiscovery {
public:
    explicit NetworkDiscovery(DiscoveryOptions options = {});

    /// Runs the sources side by side and merges what they found: the browse lists' workgroups
    /// and computers in their order first, then those of WS-Discovery and of mDNS by name.
    /// Returns after the bound at the latest, and at once when `cancel` is set (with what was
    /// found so far). A source that is not there (no master browser, no avahi-daemon) adds
    /// nothing.
    ComputerList Run(const CancelToken* cancel);

private:
    DiscoveryOptions options_;
};

} // namespace ferrisk
