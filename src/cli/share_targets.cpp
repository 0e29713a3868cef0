// ferrisk-cli's share targets, ad hoc log-on, and the discovery and share listing modes.
#include "cli/share_targets.h"

#include "catalogues/network_passwords.h"
#include "cli/ad_hoc_share_client.h"
#include "cli/command_support.h"
#include "cli/ftp_targets.h"
#include "network/discovered_computer.h"
#include "network/discovery_network_enumerator.h"
#include "network/host_address_book.h"
#include "network/host_probe.h"
#include "network/smb_names.h"
#include "network/smb_share_client.h"

#include <iostream>
#include <thread>

namespace ferrisk::cli {
namespace {

// Computers found by discovery, in the order a run's discovery thread queues them: one
// "\\NAME" per line, or with -o tsv its workgroup, addresses and sources after it.
bool walk(NetworkEnumerator& enumerator, const NetResource* container, const CancelToken& stop,
          bool tsv, int& found) {
    // A cancelled walk reports no failure: true lets each caller's loop reach its own cancellation
    // check and stop there.
    if (stop.IsCancelled())
        return true;
    std::vector<NetResource> entries;
    // The entries are used even when Enumerate fails, so whatever it returned before the failure
    // is still printed.
    const Status status = enumerator.Enumerate(container, entries, &stop);
    for (const auto& entry : entries) {
        if (stop.IsCancelled())
            break;
        // Domains and networks are containers, walked depth first, so computers print in the order
        // enumeration yields them.
        if (entry.displayType == NetResource::Domain || entry.displayType == NetResource::Network) {
            if (!walk(enumerator, &entry, stop, tsv, found))
                return false;
        } else if (entry.displayType == NetResource::Server && !entry.remoteName.empty()) {
            std::cout << entry.remoteName;
            if (tsv) {
                std::string addresses;
                for (const auto& address : entry.addresses)
                    addresses += (addresses.empty() ? "" : ",") + address;
                std::cout << '\t' << entry.workgroup << '\t' << addresses << '\t'
                          << DiscoverySourcesText(entry.sources);
            }
            // Flushed per computer so that a reader of a pipe sees each one as it is found, not
            // only when discovery ends.
            std::cout << '\n' << std::flush;
            ++found;
        }
    }
    // Failure only when the enumeration failed and gave nothing; a partial list counts as success,
    // and a false from a nested container ends the whole walk.
    return status.ok() || entries.empty();
}

} // namespace

std::string ShareTypeText(std::int32_t type) {
    std::string text;
    // The special bit is masked off first, so an administrative disk share still matches
    // kShareDisk and gets " (special)" below; any unknown type reads as Device.
    switch (type & ~kShareSpecial) {
    case kShareDisk:
        text = "Disk";
        break;
    case kSharePrinter:
        text = "Printer";
        break;
    case kShareIpc:
        text = "IPC";
        break;
    default:
        text = "Device";
        break;
    }
    if (type & kShareSpecial)
        text += " (special)";
    return text;
}

Status ShareTargets::Take(const Options& options) {
    // 0 stands for no --smb-port and is passed on to SmbOptions as it is.
    port_ = options.smbPort.value_or(0);
    discover_ = options.discover;
    tsv_ = options.output == OutputFormat::Tsv;
    if (!options.listShares.empty()) {
        std::string error;
        const auto unc = ShareTargetToUnc(options.listShares.starts_with("\\\\") ||
                                                  options.listShares.starts_with("//") ||
                                                  options.listShares.starts_with("smb://")
                                              ? options.listShares
                                              : "\\\\" + options.listShares,
                                          error);
        if (!unc)
            return Status::Error(error);
        listShares_ = *unc;
    }
    // IsCommand reads discover_ and listShares_, so it must follow their assignment; --discover
    // and --list-shares count as share use for --user.
    bool anyShare = IsCommand();
    for (const auto& target : options.targets) {
        if (!IsShareTarget(target))
            continue;
        std::string error;
        const auto unc = ShareTargetToUnc(target, error);
        if (!unc)
            return Status::Error(error);
        // Keyed by the target as typed, which is what Unc looks up; Unc throws std::out_of_range
        // for a target not stored here.
        unc_[target] = *unc;
        anyShare = true;
    }
    // A stored configuration may walk computers too: the ad hoc log-on applies to them.
    anyShare = anyShare || !options.config.empty();
    // Without any share use, --user is ignored and user_ stays unset.
    if (!options.user.empty() && anyShare) {
        user_ = options.user;
        // Without --password-file the ad hoc log-on uses an empty password.
        if (!options.passwordFile.empty()) {
            std::string error;
            const auto password = ReadPasswordFile(options.passwordFile, error);
            if (!password)
                return Status::Error(error);
            password_ = *password;
        }
    }
    return Status::Ok();
}

RunServices ShareTargets::Services(RunServices base) const {
    SmbOptions smb;
    smb.port = port_;
    // One address book is shared by every share client and enumerator these factories make and by
    // knownAddress, so an address learnt for a name can be found again.
    auto addresses = std::make_shared<HostAddressBook>();
    smb.addresses = addresses;
    smb.probes = std::make_shared<HostProbeBook>();
    base.probeHosts = ProbeHostsWith(smb);
    // Captured by value, so the factories do not refer to this object.
    const auto user = user_;
    const std::string password = password_;
    base.shareClient = [smb, user, password]() -> std::unique_ptr<ShareClient> {
        auto client = std::make_unique<SmbShareClient>(smb);
        if (!user)
            return client;
        return std::make_unique<AdHocShareClient>(std::move(client), *user, password);
    };
    base.networkEnumerator = [smb, addresses]() -> std::unique_ptr<NetworkEnumerator> {
        DiscoveryOptions options;
        options.smb = smb;
        return std::make_unique<DiscoveryNetworkEnumerator>(std::move(options), addresses);
    };
    base.knownAddress = [addresses](const std::string& name) { return addresses->Find(name); };
    return base;
}

int ShareTargets::RunCommand(const std::atomic<bool>& interrupted) const {
    // --discover wins when both modes are given.
    return discover_ ? discover(interrupted) : listShares();
}

int ShareTargets::listShares() const {
    SmbOptions smb;
    smb.port = port_;
    SmbShareClient client(smb);
    // --user gives the log-on; otherwise a stored credential for that computer is used when one
    // exists.
    if (user_) {
        client.Connect(listShares_, *user_, password_);
    } else {
        TNetworkPasswords passwords;
        if (const auto entry = passwords.FindByComputer(listShares_))
            ConnectStored(client, listShares_, *entry);
    }
    TArrShareInfo shares;
    if (Status s = client.ListShares(listShares_, shares, nullptr); !s)
        return Fail(s.message());
    for (const auto& share : shares)
        std::cout << share.ShareName << '\t' << ShareTypeText(share.ShareType) << '\n';
    // A listing error has already exited through Fail; here an empty list gives kExitNothing.
    return shares.empty() ? kExitNothing : kExitFound;
}

int ShareTargets::discover(const std::atomic<bool>& interrupted) const {
    DiscoveryOptions options;
    options.smb.port = port_;
    DiscoveryNetworkEnumerator enumerator(std::move(options));
    CancelToken stop;
    std::atomic<bool> done{false};
    // Polls every 50 ms and turns the flag set by the signal handler into a cancellation of stop;
    // it ends on interruption or once done is set.
    std::thread watcher([&] {
        while (!done && !interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (interrupted)
            stop.Cancel();
    });
    int found = 0;
    // walk's result is ignored: the exit code depends only on whether any computer was printed.
    walk(enumerator, nullptr, stop, tsv_, found);
    done = true;
    // Joining before returning keeps stop and done alive while the watcher still reads them.
    watcher.join();
    return found > 0 ? kExitFound : kExitNothing;
}

} // namespace ferrisk::cli
