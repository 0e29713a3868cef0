// AdHocShareClient: the command line's log-on for every computer of a run.
#include "cli/ad_hoc_share_client.h"

#include "network/smb_names.h"

namespace ferrisk::cli {

AdHocShareClient::AdHocShareClient(std::unique_ptr<ShareClient> inner, std::string user,
                                   std::string password)
    : inner_(std::move(inner)), user_(std::move(user)), password_(std::move(password)) {}

// The parameters are left unnamed because they are ignored; the log-on happens in logOn, with the
// command line's user and password.
void AdHocShareClient::Connect(const std::string&, const std::string&, const std::string&) {}

void AdHocShareClient::logOn(const std::string& path) {
    // A path that SplitSmbPath cannot split gets no log-on, but the request is still passed on to
    // the inner client.
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts))
        return;
    // loggedOn_ is keyed by host, so "\\\\srv\\a\\x" and then "\\\\srv\\b" give a single
    // Connect("\\\\srv", ...). The host is recorded before Connect is called, and Connect returns
    // nothing, so no later request for that host logs on again.
    if (loggedOn_.insert(parts.host).second)
        inner_->Connect("\\\\" + parts.host, user_, password_);
}

Status AdHocShareClient::EnumShares(const std::string& target, std::vector<std::string>& shares,
                                    const CancelToken* cancel) {
    // Each request logs on to its computer first and then passes the call on to the inner client
    // unchanged; List and Open below work the same way.
    logOn(target);
    return inner_->EnumShares(target, shares, cancel);
}

Status AdHocShareClient::List(const std::string& folder, std::vector<DirEntry>& entries,
                              const CancelToken* cancel) {
    logOn(folder);
    return inner_->List(folder, entries, cancel);
}

std::unique_ptr<ByteSource> AdHocShareClient::Open(const std::string& path, Status& status) {
    logOn(path);
    return inner_->Open(path, status);
}

} // namespace ferrisk::cli
