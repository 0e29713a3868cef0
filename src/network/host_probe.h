// The SMB ports of many hosts tried at once, before their walks start, so that a range of dead
// addresses costs one connect time-out instead of one per address and thread.
#pragma once

#include "base/cancel_token.h"
#include "network/smb_options.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

/// How a host's SMB ports answered a probe.
struct HostProbeResult {
    int error = 0;             ///< 0: a port took the connection; else why none did (errno)
    std::int64_t waitedMs = 0; ///< how long the probe waited for that answer
};

/// The probes of a run, shared by its share clients (any thread). A client whose host did not
/// answer fails its requests at once, with the reason the helper would have given after its
/// own probe.
class HostProbeBook {
public:
    void Set(const std::string& host, const HostProbeResult& result);
    /// Forgets every result.
    void Clear();
    /// The probe of `host` (any letter case); nothing when it was not probed.
    std::optional<HostProbeResult> Find(const std::string& host) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, HostProbeResult> results_; // host (upper case) -> result
};

/// The hosts a probe can try without the walk's help: IPv4 and IPv6 addresses ("10.0.0.5",
/// "[fd00::11]", "fd00--11.ipv6-literal.net"), names the system resolves, and names whose
/// address `options.addresses` holds. Connects to the SMB ports (options.port, or 445 and 139)
/// of all of them at once without blocking and waits up to options.probeTimeoutMs for all;
/// `cancel` ends the wait. Hosts that could not be tried (a name nothing resolves) get no
/// result: their walks find out themselves. The results replace what `book` held.
void ProbeSmbHosts(const std::vector<std::string>& hosts, const SmbOptions& options,
                   HostProbeBook& book, const CancelToken* cancel = nullptr);

/// The run's probe of the hosts of its targets (RunServices::probeHosts) through the SMB
/// options of its share clients, whose `probes` book it fills; none when they have no book.
std::function<void(const std::vector<std::string>&, const CancelToken&)>
ProbeHostsWith(const SmbOptions& options);

} // namespace ferrisk
