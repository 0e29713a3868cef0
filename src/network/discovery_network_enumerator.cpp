// DiscoveryNetworkEnumerator: the levels of the merged discovery.
#include "network/discovery_network_enumerator.h"

namespace ferrisk {

DiscoveryNetworkEnumerator::DiscoveryNetworkEnumerator(DiscoveryOptions options,
                                                       std::shared_ptr<HostAddressBook> addresses)
    : discovery_(std::move(options)), addresses_(std::move(addresses)) {}

Status DiscoveryNetworkEnumerator::Enumerate(const NetResource* container,
                                             std::vector<NetResource>& entries,
                                             const CancelToken* cancel) {
    entries.clear();
    // A null container is the top level. Each such call runs discovery again and replaces
    // computers_, which the later workgroup calls read, so those calls find nothing until a
    // top-level call has run.
    if (!container) {
        computers_ = discovery_.Run(cancel);
        // Computers known only from the browse lists have no addresses and are not passed to the
        // address book.
        for (const auto& computer : computers_.Computers())
            if (addresses_ && !computer.addresses.empty())
                addresses_->Learn(computer.name, computer.addresses);
        for (const auto& workgroup : computers_.Workgroups())
            entries.push_back({NetResource::Domain, workgroup});
        return Status::Ok();
    }
    // Only a workgroup has children here; any other container, such as a server, gives an empty
    // list with success.
    if (container->displayType != NetResource::Domain)
        return Status::Ok();
    for (const auto& computer : computers_.In(container->remoteName)) {
        // The target form: a computer named "PC-01" becomes "\\PC-01".
        NetResource entry{NetResource::Server, "\\\\" + computer.name};
        entry.workgroup = computer.workgroup;
        entry.addresses = computer.addresses;
        entry.sources = computer.sources;
        entries.push_back(std::move(entry));
    }
    return Status::Ok();
}

} // namespace ferrisk
