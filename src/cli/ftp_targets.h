// The FTP part of ferrisk-cli's command line: stored servers named with --ftp, servers named as
// ftp://[user@]host[:port]/ targets, and the password file; shared by the search and fetch.
#pragma once

#include "base/status.h"
#include "catalogues/config.h"
#include "catalogues/search_ftp.h"
#include "cli/cli_options.h"
#include "cli/command_support.h"
#include "engine/plan/search_request.h"
#include "engine/run/thread_manager.h"

#include <optional>
#include <string>
#include <vector>

namespace ferrisk::cli {

/// The parts of an "ftp://[user@]host[:port]/path" address (or "ftps://", "sftp://").
struct FtpAddress {
    FileProtocol protocol = FileProtocol::Ftp;
    std::optional<std::string> user; ///< the "user@" part, when given
    bool hasPassword = false;        ///< the address held "user:password@" (never kept)
    std::string host;                ///< host with its ":port", as the FTP catalogue keeps it
    std::string path;                ///< "/..." or empty
};

/// Splits an ftp://, ftps:// or sftp:// address; nothing when it is not one or its host is not
/// a plain host text.
std::optional<FtpAddress> ParseFtpAddress(const std::string& text);

/// The error for an address that carries a password: it would be seen in the process list.
Status PasswordInAddressError(const std::string& address);

/// The log-on for `host` spoken to with `protocol`: the user given (the address's, then
/// --user) with `password` (read from --password-file), or the password of the host's
/// catalogue entry for that user; with no user given, the catalogue entry of the host;
/// otherwise anonymous (SFTP: the user's own name, with the user's keys). The certificate
/// stored with the entry, or --trust-certificate, and --accept-host-key come with it.
TSearchFTP::Server ResolveLogon(const std::optional<std::string>& addressUser,
                                const std::string& host, const Options& options,
                                const std::optional<std::string>& password,
                                FileProtocol protocol = FileProtocol::Ftp);
/// Checks the fingerprints of --accept-host-key and --trust-certificate.
Status CheckFingerprintOptions(const Options& options);

/// The FTP servers a search runs over and how they enter the run.
class FtpTargets {
public:
    /// Reads the --ftp IDs and the ftp:// targets of `options` (call after the data folder is
    /// set). Fails on a target that is not "ftp://[user@]host[:port]/" or an unreadable
    /// password file.
    Status Take(const Options& options);
    /// True when the command line names any FTP server.
    bool Any() const { return !ids_.empty() || !adHoc_.empty(); }
    /// The run's services (MakeRunServices()), with an FTP worker that searches the servers
    /// named as targets when there are any.
    RunServices Services() const;
    /// Makes the run search the FTP servers beside the other targets of the command line:
    /// SEARCHONFTP on, LISTFTP from --ftp (added to a configuration's own list when the
    /// configuration gives the targets), and targets queued as listed resources, since a run
    /// limited to selected resources has no FTP worker.
    Status Apply(SearchRequest& request, TConfig& config, const Options& options) const;

private:
    std::vector<int> ids_;
    std::vector<TSearchFTP::Server> adHoc_;
    std::vector<TSearchFTP::Server> explicit_; // --ftp servers followed by the ad hoc ones
};

} // namespace ferrisk::cli
