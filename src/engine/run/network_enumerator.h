// NetworkEnumerator: one level of the network at a time (providers, domains and workgroups,
// computers), for discovery and for the network tree.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"

#include <string>
#include <vector>

namespace ferrisk {

/// An entry of a network level.
struct NetResource {
    enum DisplayType { Generic = 0, Domain = 1, Server = 2, Share = 3, Network = 6 };
    NetResource(int type = Generic, std::string name = {})
        : displayType(type), remoteName(std::move(name)) {}
    int displayType = Generic;
    std::string remoteName; ///< "\\NAME" for a computer; the name of a domain or workgroup
    /// A computer's workgroup or domain when its source told it; empty otherwise.
    std::string workgroup;
    /// A computer's addresses as discovery learned them (none for a name NetBIOS resolves).
    std::vector<std::string> addresses;
    /// Which sources of discovery reported the computer (bits of the network library's
    /// DiscoverySource); 0 when not told.
    unsigned sources = 0;
};

class NetworkEnumerator {
public:
    virtual ~NetworkEnumerator() = default;
    /// The entries of one container; `container` is null for the top level. A container that
    /// cannot be opened fails; so does a level whose enumeration breaks off.
    virtual Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                             const CancelToken* cancel) = 0;
};

} // namespace ferrisk
