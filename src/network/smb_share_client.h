// SmbShareClient: a worker's SMB access (log-on, shares, folder listings, file reads) through
// one ferrisk-smb helper process of its own.
#pragma once

#include "engine/walk/share_client.h"
#include "network/share_lister.h"
#include "network/smb_helper_process.h"
#include "network/smb_names.h"
#include "network/smb_options.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ferrisk {

/// SMB access for one worker thread. Its helper is started with the first request and kept
/// for the worker's whole target. Paths are in the "\\HOST\SHARE\dir\" form.
///
/// A host that cannot be reached, or stops answering in the middle of a walk, is remembered:
/// later requests for it fail at once instead of waiting for the network again, and
/// FailureText() says what happened. The same holds for a helper that crashed or hung.
class SmbShareClient : public ShareClient, public ShareLister {
public:
    explicit SmbShareClient(SmbOptions options = {});
    ~SmbShareClient() override;

    /// Credentials for `resource`: "\\HOST" covers every share of HOST, "\\HOST\SHARE[\...]"
    /// that share only; no other resource gets them.
    void Connect(const std::string& resource, const std::string& user,
                 const std::string& password) override;
    /// The same for a resource that signs in with the domain ticket (the helper checks the
    /// ticket and tells a missing or expired one as the resource's log-on refusal).
    void ConnectWithTicket(const std::string& resource, const std::string& user,
                           const std::string& password) override;
    /// The visible disk shares of `target` ("\\HOST") as "\\HOST\SHARE"; hidden ones (C$,
    /// ADMIN$, print$) go to HiddenShares(). A share or folder target has none to list.
    Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                      const CancelToken* cancel) override;
    std::vector<std::string> HiddenShares() const override { return hidden_; }
    Status ListShares(const std::string& computer, TArrShareInfo& shares,
                      const CancelToken* cancel) override;
    /// Entries in name order, ignoring letter case, like local folders.
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override;
    std::uint64_t ListedFolderId() const override { return listedFolderId_; }
    /// Reads the file in blocks through the helper; one file is open at a time.
    std::unique_ptr<ByteSource> Open(const std::string& path, Status& status) override;
    /// Deletes a file of a share ("\\HOST\SHARE\dir\f"); closes the file open for reading first.
    Status Remove(const std::string& path);
    std::string FailureText() const override { return failure_; }
    ShareFailure LastFailure() const override { return lastFailure_; }

    /// The helper, for tests that end it from outside.
    const SmbHelperProcess& Helper() const { return helper_; }

private:
    friend class SmbByteSource;
    /// One request to the helper, unless `host` is known to be lost.
    SmbAnswer request(const std::string& message, const CancelToken* cancel,
                      const std::function<void(SmbOp, std::string_view)>& onMessage,
                      const std::string& host);
    bool sendCredentials(const CancelToken* cancel);
    /// Tells the helper, once per host, the address the options' book knows for it.
    void sendAddress(const std::string& host, const CancelToken* cancel);
    /// Where a request failed: the host's share list, the top folder of a share, or below.
    enum class Level { ShareList, ShareRoot, Folder };
    /// Records why a request failed (LastFailure(), and the lost host for FailureText()) and
    /// returns the request's failure as a status: `what` and the system's words.
    Status failure(const SmbAnswer& answer, const SmbPathParts& parts, Level level,
                   const std::string& what);
    /// The reason words of a failed answer for `parts`' host and share.
    ShareFailure classify(const SmbAnswer& answer, const SmbPathParts& parts, Level level) const;
    /// The user the credentials give for a share of `host` (empty share: the host's own), or
    /// empty when none are stored.
    std::string userFor(const std::string& host, const std::string& share) const;

    struct Credential {
        std::string server, share, user, password;
        bool ticket = false;
    };
    void remember(const std::string& resource, const std::string& user,
                  const std::string& password, bool ticket);
    SmbOptions options_;
    SmbHelperProcess helper_;
    std::vector<Credential> credentials_;
    std::size_t credentialsSent_ = 0;
    struct LostHost {
        ShareFailure failure;
        std::string text; ///< "\\HOST: reason"
    };
    std::map<std::string, LostHost> lostHosts_; // host (upper case) -> why
    std::set<std::string> reachedHosts_;        // host (upper case): a request succeeded
    std::set<std::string> addressesSent_;       // host (upper case): its address was given
    std::string failure_;
    ShareFailure lastFailure_;
    std::vector<std::string> hidden_;
    std::uint64_t listedFolderId_ = 0;
    // The walker's token from its latest listing; file reads, which get none, use it so that
    // a stop also ends a read that waits on the server.
    const CancelToken* cancel_ = nullptr;
};

/// The share type of a libsmbclient share entry in the system's numbering: disk shares 0,
/// printers 1, devices 2, IPC 3. libsmbclient drops the server's special-share flag, so it is
/// set here by the rule the servers follow: IPC$ and disk shares whose names end in "$"
/// (C$, ADMIN$), except the printer-driver share "print$", are special.
std::int32_t ShareTypeOf(unsigned smbcType, const std::string& name);

} // namespace ferrisk
