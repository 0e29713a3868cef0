// FTP servers and log-ons from ferrisk-cli's command line.
#include "cli/ftp_targets.h"

#include "cli/command_support.h"
#include "engine/run/activity_log.h"
#include "network/ftp_client.h"
#include "network/ftp_download.h"
#include "network/ftp_walks.h"
#include "network/run_services.h"

#include <cstdlib>
#include <iostream>

namespace ferrisk::cli {

std::optional<FtpAddress> ParseFtpAddress(const std::string& text) {
    const auto protocol = ProtocolOfAddress(text);
    if (!protocol)
        return std::nullopt;
    const std::string rest = text.substr(ProtocolScheme(*protocol).size());
    const std::size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    FtpAddress address;
    address.protocol = *protocol;
    if (slash != std::string::npos)
        address.path = rest.substr(slash);
    // rfind takes the last '@', so everything before it, including any earlier '@', becomes the
    // user part.
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos) {
        address.user = authority.substr(0, at);
        authority.erase(0, at + 1);
        // The user is cut at its first ':'; only the fact that a password was there is kept.
        if (const std::size_t colon = address.user->find(':'); colon != std::string::npos) {
            address.hasPassword = true;
            address.user->erase(colon);
        }
    }
    // A host that FtpClient::IsValidHost rejects makes the whole address invalid.
    if (!FtpClient::IsValidHost(authority))
        return std::nullopt;
    address.host = authority;
    return address;
}

Status PasswordInAddressError(const std::string& address) {
    return Status::Error("'" + HideAddressPasswords(address) +
                         "': a password in an address can be read by every user of this "
                         "machine; leave it out and give it with --password-file FILE");
}

// An option left empty is not checked. A given fingerprint is refused when its normalising
// function returns an empty string.
Status CheckFingerprintOptions(const Options& options) {
    if (!options.acceptHostKey.empty() &&
        FtpClient::NormalHostKeyFingerprint(options.acceptHostKey).empty())
        return Status::Error("--accept-host-key needs a key fingerprint as ssh shows it "
                             "(SHA256: and 43 characters of base64)");
    if (!options.trustCertificate.empty() &&
        FtpClient::NormalCertificateFingerprint(options.trustCertificate).empty())
        return Status::Error("--trust-certificate needs a SHA-256 fingerprint: 32 bytes in hex, "
                             "with or without \":\" between them");
    return Status::Ok();
}

TSearchFTP::Server ResolveLogon(const std::optional<std::string>& addressUser,
                                const std::string& host, const Options& options,
                                const std::optional<std::string>& password,
                                FileProtocol protocol) {
    TSearchFTP::Server logon;
    logon.host = host;
    logon.protocol = protocol;
    logon.acceptedHostKey = options.acceptHostKey;
    // The user from the address takes precedence over --user.
    std::optional<std::string> user = addressUser;
    if (!user && !options.user.empty())
        user = options.user;
    TSearchFTP catalogue;
    const auto entry = catalogue.FindByHost(host, protocol);
    // The entry is looked up by host and protocol whether or not a user was given. Its certificate
    // is the default, and --trust-certificate replaces it.
    if (entry)
        logon.certificate = entry->certificate;
    if (!options.trustCertificate.empty())
        logon.certificate = options.trustCertificate;
    // With a user given, the password is chosen in this order: the password file, then the
    // catalogue entry's password only if the entry has the same user, then the anonymous default
    // for the anonymous user. Otherwise the password is left empty.
    if (user) {
        logon.user = *user;
        if (password)
            logon.password = *password;
        else if (entry && entry->user == *user)
            logon.password = entry->password;
        else if (*user == kAnonymousUser)
            logon.password = DefaultAnonymousPassword;
    } else if (entry) {
        // No user was given, so the host's stored entry supplies the user; a password read from
        // the file still takes precedence over the stored one.
        logon.user = entry->user;
        logon.password = password.value_or(entry->password);
    } else if (protocol == FileProtocol::Sftp) {
        // An SSH server has no anonymous user: the user's own name, with the user's keys.
        const char* own = std::getenv("USER");
        // An unset USER variable gives an empty user name.
        logon.user = own ? own : "";
        logon.password = password.value_or("");
    } else {
        // Neither a user nor a stored entry: the server is logged on to anonymously.
        logon.user = kAnonymousUser;
        logon.password = password.value_or(DefaultAnonymousPassword);
    }
    return logon;
}

// Targets that are not FTP addresses are left to the rest of the search. Each FTP target is
// checked, given a log-on and queued as an ad hoc server.
Status FtpTargets::Take(const Options& options) {
    ids_ = options.ftpIds;
    if (Status checked = CheckFingerprintOptions(options); !checked)
        return checked;
    std::optional<std::string> password;
    for (const auto& target : options.targets) {
        if (!IsFtpTarget(target))
            continue;
        const auto address = ParseFtpAddress(target);
        if (address && address->hasPassword)
            return PasswordInAddressError(target);
        // An SFTP target may name the folder its walk starts in; an FTP server's walk starts
        // at the root of what it shows the user.
        const bool sftp = address && address->protocol == FileProtocol::Sftp;
        if (!address || (!sftp && !address->path.empty() && address->path != "/"))
            return Status::Error("'" + HideAddressPasswords(target) +
                                 "': an FTP target names a server: ftp://[user@]host[:port]/ "
                                 "(or ftps://); an SFTP target may name a folder: "
                                 "sftp://[user@]host[:port]/path");
        // The password file is read once, however many servers it is for.
        if (!options.passwordFile.empty() && !password) {
            std::string error;
            password = ReadPasswordFile(options.passwordFile, error);
            if (!password)
                return Status::Error(error);
        }
        TSearchFTP::Server server =
            ResolveLogon(address->user, address->host, options, password, address->protocol);
        // An SFTP path other than "/" becomes the folder the walk starts in; "/" or an empty path
        // leaves the folder unset.
        if (sftp && address->path != "/")
            server.folder = address->path;
        adHoc_.push_back(std::move(server));
    }
    // With only --ftp IDs and no ad hoc servers, explicit_ stays empty, so Services keeps the
    // default FTP worker.
    explicit_.clear();
    if (!adHoc_.empty()) {
        // One worker searches every server; those of the catalogue go first, in --ftp order.
        TSearchFTP catalogue;
        // An unknown ID is reported and skipped; it does not fail the command.
        for (int id : ids_) {
            if (auto server = catalogue.GetById(id))
                explicit_.push_back(*server);
            else
                std::cerr << "ferrisk-cli: no stored FTP server has the ID " << id << "\n";
        }
        explicit_.insert(explicit_.end(), adHoc_.begin(), adHoc_.end());
    }
    return Status::Ok();
}

RunServices FtpTargets::Services() const {
    RunServices services = MakeRunServices();
    if (!explicit_.empty()) {
        // The lambda captures its own copy of the server list, so the worker does not depend on
        // this object outliving the run.
        services.ftpWorker = [servers = explicit_](RunLink& link, const RunPlan& plan) {
            return MakeFtpWorker(link, plan, servers);
        };
    }
    return services;
}

Status FtpTargets::Apply(SearchRequest& request, TConfig& config, const Options& options) const {
    if (!Any())
        return Status::Ok();
    // The IDs become strings; for example, --ftp 3 --ftp 7 gives ListFtp {"3", "7"}.
    config.SEARCHONFTP = true;
    std::vector<std::string> ids;
    for (int id : ids_)
        ids.push_back(std::to_string(id));
    const bool targetsGiven = !options.targets.empty();
    // Replaces the configuration's list when the command line gives targets or there is no
    // configuration; otherwise appends the IDs to the configuration's own list.
    if (targetsGiven || options.config.empty())
        config.ListFtp = ids;
    else
        config.ListFtp.insert(config.ListFtp.end(), ids.begin(), ids.end());

    if (request.onlySelected || (!targetsGiven && options.config.empty())) {
        // The other targets become listed resources of a run that also has the FTP worker.
        for (const auto& resource : request.selectedResources)
            if (resource.find(';') != std::string::npos)
                return Status::Error("'" + resource +
                                     "': a folder whose name holds ';' cannot be searched "
                                     "together with FTP servers");
        // The selected resources move into ListComputers and the request's own selection is
        // cleared. The run is then no longer limited to selected resources, so its FTP worker
        // runs.
        config.SEARCHOPTION = 1;
        config.ListComputers = request.selectedResources;
        // Local search stays on only when no targets were given and the options ask for it.
        config.SEARCHONLOCAL = !targetsGiven && options.local;
        request.onlySelected = false;
        request.selectedResources.clear();
    }
    return Status::Ok();
}

} // namespace ferrisk::cli
