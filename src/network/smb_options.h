// SmbOptions: how a run reaches SMB servers: their port, the time-outs, and where the
// ferrisk-smb helper executable is.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

namespace ferrisk {

class HostAddressBook;
class HostProbeBook;

/// Settings shared by the SMB share client and the network enumerator.
struct SmbOptions {
    /// SMB port of the servers; 0 tries 445 and then 139.
    int port = 0;
    /// libsmbclient's time-out for a server's answer, in milliseconds.
    int serverTimeoutMs = 20000;
    /// How long a host's SMB port is tried before the host counts as unreachable.
    int probeTimeoutMs = 1500;
    /// A helper that sends nothing for this long is taken to hang and is ended. It must exceed
    /// the server time-out, so a slow server is told apart from a stuck helper.
    std::chrono::milliseconds helperTimeout{45000};
    /// Entries one folder listing may have. A server that goes on listing entries without end
    /// would otherwise fill the memory; a listing that grows past this bound ends the target
    /// (the helper is in the middle of the listing and cannot be asked anything else).
    std::size_t maxListingEntries = 2'000'000;
    /// The helper executable; empty: $FERRISK_SMB_HELPER, else the running program's helper
    /// (SmbHelperFor).
    std::string helperPath;
    /// Where to reach computers whose names nothing resolves (learned by discovery or stored
    /// by the network tree); none: names only.
    std::shared_ptr<HostAddressBook> addresses;
    /// Hosts whose SMB ports were tried before the walks started (ProbeSmbHosts); a host that
    /// did not answer fails at once, without a helper. None: every helper tries its host.
    std::shared_ptr<HostProbeBook> probes;
};

/// The helper executable that `options` names: helperPath, else $FERRISK_SMB_HELPER, else the
/// helper of the running program (SmbHelperFor of /proc/self/exe).
std::string SmbHelperPath(const SmbOptions& options);

/// The helper of the program `executable`: ferrisk-smb in the program's own folder (the build
/// folder) when it is executable there, else ferrisk-smb in the private helper folder of an
/// installed program (bin/ferrisk-cli finds lib/ferrisk/ferrisk-smb) when it is executable
/// there, else the one beside the program, so that a failed start names a path.
std::filesystem::path SmbHelperFor(const std::filesystem::path& executable);

} // namespace ferrisk
