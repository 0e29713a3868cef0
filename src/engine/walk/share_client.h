// ShareClient: what a share worker needs of an SMB connection: log-on with stored credentials,
// the shares of a computer, and folder listings and file reads below them.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "catalogues/network_passwords.h"
#include "engine/walk/entry_source.h"
#include "engine/walk/target_problem.h"

#include <string>
#include <vector>

namespace ferrisk {

/// Why the latest request of a share client failed, in the terms of a target's final status.
struct ShareFailure {
    /// None: the latest request did not fail, or failed for a single folder or file only.
    TargetProblem problem = TargetProblem::None;
    /// The reason in words, without the host: "host not answering after 3 s", "name not
    /// resolved", "connection refused", "log-on refused for user ann", "access denied".
    std::string reason;
};

/// One worker's access to SMB servers; paths are in the "\\NAME\SHARE\dir\" form.
class ShareClient : public EntrySource {
public:
    /// Remembers credentials for exactly `resource` (a computer or share as stored in the
    /// credentials catalogue); other resources get none.
    virtual void Connect(const std::string& resource, const std::string& user,
                         const std::string& password) = 0;
    /// As Connect, for a resource that signs in with the domain (Kerberos) ticket of the
    /// user's credential cache: `user`, when not empty, is the one the ticket must be for, and
    /// `password`, when not empty, is used only when there is no valid ticket. A client that
    /// knows no tickets signs in with the user and password.
    virtual void ConnectWithTicket(const std::string& resource, const std::string& user,
                                   const std::string& password) {
        Connect(resource, user, password);
    }
    /// Appends the visible disk shares of the computer `target` ("\\NAME") as "\\NAME\SHARE",
    /// in the order the server gives them. Hidden shares (names ending in "$": C$, ADMIN$,
    /// print$) are left out, as the network browser leaves them out (HiddenShares() names
    /// them); they are walked when a target names them. A share or folder target has no
    /// shares to list.
    virtual Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                              const CancelToken* cancel) = 0;
    /// The hidden shares that the latest EnumShares left out, as "\\NAME\SHARE$".
    virtual std::vector<std::string> HiddenShares() const { return {}; }
    char Separator() const override { return '\\'; }
    /// Why the target could not be walked to its end (a host that stopped answering, a helper
    /// that failed); empty when nothing went wrong beyond single unreadable folders or files.
    virtual std::string FailureText() const { return {}; }
    /// Why the latest failed request failed (the share listing, or the listing of a share's
    /// top folder), for the target's final status.
    virtual ShareFailure LastFailure() const { return {}; }
};

/// Hands `client` the stored credential `entry` for `resource`: ConnectWithTicket for a row that
/// signs in with the domain ticket, Connect otherwise.
inline void ConnectStored(ShareClient& client, const std::string& resource,
                          const TNetworkPasswords::Entry& entry) {
    if (entry.useTicket)
        client.ConnectWithTicket(resource, entry.user, entry.password);
    else
        client.Connect(resource, entry.user, entry.password);
}

} // namespace ferrisk
