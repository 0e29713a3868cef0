// DiscoveryNetworkEnumerator: the network's workgroups and computers, as NetworkDiscovery finds
// them from every source, served one level at a time to the run's discovery thread, the network
// tree's walk and ferrisk-cli --discover.
#pragma once

#include "engine/run/network_enumerator.h"
#include "network/computer_list.h"
#include "network/host_address_book.h"
#include "network/network_discovery.h"

#include <memory>

namespace ferrisk {

/// The top level runs the discovery and holds its workgroups (ComputerList::Workgroups()); a
/// workgroup holds its computers as "\\NAME", each with its workgroup, addresses and sources.
/// The addresses go to `addresses` too, so that the share clients of the same run or window
/// reach computers whose names nothing else resolves.
class DiscoveryNetworkEnumerator : public NetworkEnumerator {
public:
    explicit DiscoveryNetworkEnumerator(DiscoveryOptions options = {},
                                        std::shared_ptr<HostAddressBook> addresses = nullptr);

    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken* cancel) override;

    /// What the latest discovery found.
    const ComputerList& Computers() const { return computers_; }

private:
    NetworkDiscovery discovery_;
    std::shared_ptr<HostAddressBook> addresses_;
    ComputerList computers_;
};

} // namespace ferrisk
