// The SMB part of ferrisk-cli's command line: share targets in their several spellings, the ad
// hoc log-on (--user, --password-file), --smb-port, and the --discover and --list-shares modes.
#pragma once

#include "base/status.h"
#include "cli/cli_options.h"
#include "engine/run/thread_manager.h"
#include "network/smb_names.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ferrisk::cli {

/// A share type as --list-shares prints it: "Disk", "Printer", "Device" or "IPC", followed by
/// " (special)" for administrative shares.
std::string ShareTypeText(std::int32_t type);

/// The share targets of one command line and the SMB settings of its run.
class ShareTargets {
public:
    /// Converts the share targets of `options` and reads the password file when --user is
    /// given with share targets, --list-shares or --discover.
    Status Take(const Options& options);
    /// True for --discover and --list-shares, which replace the search.
    bool IsCommand() const { return discover_ || !listShares_.empty(); }
    /// Runs --discover or --list-shares; returns the exit code. `interrupted` ends discovery.
    int RunCommand(const std::atomic<bool>& interrupted) const;
    /// `base` with SMB access for this command line: the --smb-port, and the ad hoc log-on in
    /// place of stored credentials when --user is given.
    RunServices Services(RunServices base) const;
    /// The "\\" form of a share target given to Take.
    const std::string& Unc(const std::string& target) const { return unc_.at(target); }

private:
    int listShares() const;
    int discover(const std::atomic<bool>& interrupted) const;

    std::map<std::string, std::string> unc_;
    std::optional<std::string> user_;
    std::string password_;
    int port_ = 0;
    bool discover_ = false;
    bool tsv_ = false; ///< --discover -o tsv: workgroup, addresses and sources too
    std::string listShares_;
};

} // namespace ferrisk::cli
