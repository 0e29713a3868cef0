// MdnsBrowser: finds the computers that publish an SMB service by mDNS/DNS-SD ("_smb._tcp":
// Samba with "multicast dns register", macOS file sharing), through the local avahi-daemon and
// Avahi's client library. Without a running avahi-daemon it finds nothing, quietly.
#pragma once

#include "base/cancel_token.h"
#include "network/discovered_computer.h"

#include <chrono>
#include <cstddef>
#include <vector>

namespace ferrisk {

class MdnsBrowser {
public:
    /// At most this many services are resolved; later ones are ignored.
    static constexpr std::size_t kMaxServices = 256;

    /// The computers of the "_smb._tcp" services, named by their service name (or by the
    /// "_device-info._tcp" service of the same host when the SMB service's name cannot stand
    /// in a "\\NAME" target, or else by the host name's first label), with the addresses they
    /// resolve to. Returns at `deadline` at the latest, at once when `cancel` is set, and as
    /// soon as Avahi has told all it knows and every service is resolved.
    std::vector<DiscoveredComputer> Browse(std::chrono::steady_clock::time_point deadline,
                                           const CancelToken* cancel);
};

} // namespace ferrisk
