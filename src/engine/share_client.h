// ShareClient: what a share worker needs of an SMB connection: log-on with stored credentials,
// the shares of a computer, and folder listings and file reads below them.
#pragma once

#include "catalogues/status.h"
#include "engine/cancel_token.h"
#include "engine/entry_source.h"

#include <string>
#include <vector>

namespace ferrisk {

/// One worker's access to SMB servers; paths are in the "\\NAME\SHARE\dir\" form.
class ShareClient : public EntrySource {
public:
    /// Remembers credentials for exactly `resource` (a computer or share as stored in the
    /// credentials catalogue); other resources get none.
    virtual void Connect(const std::string& resource, const std::string& user,
                         const std::string& password) = 0;
    /// Appends the disk shares of the computer `target` ("\\NAME") as "\\NAME\SHARE", in the
    /// order the server gives them. A share or folder target has no shares to list.
    virtual Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                              const CancelToken* cancel) = 0;
    char Separator() const override { return '\\'; }
    /// Why the target could not be walked to its end (a host that stopped answering, a helper
    /// that failed); empty when nothing went wrong beyond single unreadable folders or files.
    virtual std::string FailureText() const { return {}; }
};

} // namespace ferrisk
