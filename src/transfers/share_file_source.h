// ShareFileSource: the bytes of one file on a share, read through a ferrisk-smb helper of its
// own with the stored credentials of the share or its computer. Used on a worker thread to copy
// and move share files; the helper ends with the source.
#pragma once

#include "base/byte_source.h"
#include "network/smb_options.h"

#include <memory>
#include <string>

namespace ferrisk {

class SmbShareClient;

class ShareFileSource : public ByteSource {
public:
    /// Opens `uncPath` ("\\HOST\SHARE\dir\f"): the credentials stored for "\\HOST\SHARE", else
    /// those stored for "\\HOST", else none. Null with `status` set when it cannot be read.
    static std::unique_ptr<ShareFileSource> Open(const std::string& uncPath,
                                                 const SmbOptions& options, Status& status);
    /// Deletes the share file `uncPath` through a helper of its own, with the same credentials
    /// rule as Open: the last step of moving a file off a share.
    static Status Remove(const std::string& uncPath, const SmbOptions& options);
    ~ShareFileSource() override;

    ReadResult Read(std::span<char> buffer) override;
    std::optional<std::int64_t> Size() const override;

private:
    ShareFileSource() = default;

    std::unique_ptr<SmbShareClient> client_;
    std::unique_ptr<ByteSource> file_; // reads through client_; released first
};

} // namespace ferrisk
