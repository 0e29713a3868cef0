// ferrisk-cli's share targets, ad hoc log-on, and the discovery and share listing modes.
#include "cli/share_targets.h"

#include "catalogues/network_passwords.h"
#include "cli/ad_hoc_share_client.h"
#include "cli/commands.h"
#include "cli/ftp_targets.h"
#include "network/smb_names.h"
#include "network/smb_network_enumerator.h"
#include "network/smb_share_client.h"

#include <iostream>
#include <thread>

namespace ferrisk::cli {
namespace {

// Computers found by discovery, printed as they come: the same depth-first order as a run's
// discovery thread queues them.
bool walk(NetworkEnumerator& enumerator, const NetResource* container, const CancelToken& stop,
          int& found) {
    if (stop.IsCancelled())
        return true;
    std::vector<NetResource> entries;
    const Status status = enumerator.Enumerate(container, entries, &stop);
    for (const auto& entry : entries) {
        if (stop.IsCancelled())
            break;
        if (entry.displayType == NetResource::Domain || entry.displayType == NetResource::Network) {
            if (!walk(enumerator, &entry, stop, found))
                return false;
        } else if (entry.displayType == NetResource::Server && !entry.remoteName.empty()) {
            std::cout << entry.remoteName << '\n' << std::flush;
            ++found;
        }
    }
    return status.ok() || entries.empty();
}

} // namespace

std::string ShareTypeText(std::int32_t type) {
    std::string text;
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
    port_ = options.smbPort.value_or(0);
    discover_ = options.discover;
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
    bool anyShare = IsCommand();
    for (const auto& target : options.targets) {
        if (!IsShareTarget(target))
            continue;
        std::string error;
        const auto unc = ShareTargetToUnc(target, error);
        if (!unc)
            return Status::Error(error);
        unc_[target] = *unc;
        anyShare = true;
    }
    // A stored configuration may walk computers too: the ad hoc log-on applies to them.
    anyShare = anyShare || !options.config.empty();
    if (!options.user.empty() && anyShare) {
        user_ = options.user;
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
    const auto user = user_;
    const std::string password = password_;
    base.shareClient = [smb, user, password]() -> std::unique_ptr<ShareClient> {
        auto client = std::make_unique<SmbShareClient>(smb);
        if (!user)
            return client;
        return std::make_unique<AdHocShareClient>(std::move(client), *user, password);
    };
    base.networkEnumerator = [smb]() -> std::unique_ptr<NetworkEnumerator> {
        return std::make_unique<SmbNetworkEnumerator>(smb);
    };
    return base;
}

int ShareTargets::RunCommand(const std::atomic<bool>& interrupted) const {
    return discover_ ? discover(interrupted) : listShares();
}

int ShareTargets::listShares() const {
    SmbOptions smb;
    smb.port = port_;
    SmbShareClient client(smb);
    if (user_) {
        client.Connect(listShares_, *user_, password_);
    } else {
        TNetworkPasswords passwords;
        if (const auto entry = passwords.FindByComputer(listShares_))
            client.Connect(listShares_, entry->user, entry->password);
    }
    TArrShareInfo shares;
    if (Status s = client.ListShares(listShares_, shares, nullptr); !s)
        return Fail(s.message());
    for (const auto& share : shares)
        std::cout << share.ShareName << '\t' << ShareTypeText(share.ShareType) << '\n';
    return shares.empty() ? kExitNothing : kExitFound;
}

int ShareTargets::discover(const std::atomic<bool>& interrupted) const {
    SmbOptions smb;
    smb.port = port_;
    SmbNetworkEnumerator enumerator(smb);
    CancelToken stop;
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        while (!done && !interrupted)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (interrupted)
            stop.Cancel();
    });
    int found = 0;
    walk(enumerator, nullptr, stop, found);
    done = true;
    watcher.join();
    return found > 0 ? kExitFound : kExitNothing;
}

} // namespace ferrisk::cli
