// SmbShareClient: a worker's SMB access (log-on, shares, folder listings, file reads) through
// one ferrisk-smb helper process of its own.
#pragma once

#include "engine/share_client.h"
#include "network/share_lister.h"
#include "network/smb_helper_process.h"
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
    /// The disk shares of `target` ("\\HOST"), administrative ones included, as
    /// "\\HOST\SHARE"; a share or folder target has none to list.
    Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                      const CancelToken* cancel) override;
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

    /// The helper, for tests that end it from outside.
    const SmbHelperProcess& Helper() const { return helper_; }

private:
    friend class SmbByteSource;
    /// One request to the helper, unless `host` is known to be lost.
    SmbAnswer request(const std::string& message, const CancelToken* cancel,
                      const std::function<void(SmbOp, std::string_view)>& onMessage,
                      const std::string& host);
    bool sendCredentials(const CancelToken* cancel);
    Status failure(const SmbAnswer& answer, const std::string& host, const std::string& what);

    struct Credential {
        std::string server, share, user, password;
    };
    SmbHelperProcess helper_;
    std::vector<Credential> credentials_;
    std::size_t credentialsSent_ = 0;
    std::map<std::string, std::string> lostHosts_; // host (upper case) -> why
    std::string failure_;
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
