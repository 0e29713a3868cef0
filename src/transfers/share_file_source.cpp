// ShareFileSource: a share file read through its own helper.
#include "transfers/share_file_source.h"

#include "catalogues/network_passwords.h"
#include "network/smb_names.h"
#include "network/smb_share_client.h"

namespace ferrisk {
namespace {

/// A client for the share of `uncPath` with the credentials stored for "\\HOST\SHARE", else
/// those stored for "\\HOST", else none; null with `status` set when `uncPath` names no file.
std::unique_ptr<SmbShareClient> clientFor(const std::string& uncPath, const SmbOptions& options,
                                          Status& status) {
    SmbPathParts parts;
    // A share and at least one further path component are required, so "\\HOST" or "\\HOST\SHARE"
    // alone is refused.
    if (!SplitSmbPath(uncPath, parts) || parts.share.empty() || parts.folders.empty()) {
        status = Status::Error("\"" + uncPath + "\" is not a file on a share");
        return nullptr;
    }
    auto client = std::make_unique<SmbShareClient>(options);
    TNetworkPasswords passwords;
    // The share's own entry is tried before the computer's, and the first one found is used; with
    // neither, the client is returned without stored credentials.
    for (const std::string& resource :
         {"\\\\" + parts.host + "\\" + parts.share, "\\\\" + parts.host})
        if (const auto entry = passwords.FindByComputer(resource)) {
            ConnectStored(*client, resource, *entry);
            break;
        }
    return client;
}

} // namespace

std::unique_ptr<ShareFileSource> ShareFileSource::Open(const std::string& uncPath,
                                                       const SmbOptions& options, Status& status) {
    std::unique_ptr<SmbShareClient> client = clientFor(uncPath, options, status);
    if (!client)
        return nullptr;
    // The constructor is private, so the object is made with new rather than make_unique.
    std::unique_ptr<ShareFileSource> source(new ShareFileSource);
    source->client_ = std::move(client);
    // The client is moved into the source before the file is opened, so the file that reads
    // through it lives beside it; returning null on failure destroys both.
    source->file_ = source->client_->Open(uncPath, status);
    if (!source->file_) {
        // Gives a generic reason when the client's Open failed without setting status.
        if (status.ok())
            status = Status::Error("Cannot read \"" + uncPath + "\"");
        return nullptr;
    }
    return source;
}

Status ShareFileSource::Remove(const std::string& uncPath, const SmbOptions& options) {
    Status status;
    // The removal runs through a client of its own, separate from any source still open on the
    // file.
    std::unique_ptr<SmbShareClient> client = clientFor(uncPath, options, status);
    if (!client)
        return status;
    return client->Remove(uncPath);
}

// The explicit resets fix the order: the file, which reads through the client, is released before
// the client.
ShareFileSource::~ShareFileSource() {
    file_.reset();
    client_.reset();
}

// Read and Size rely on file_ being set, which holds for every source that Open returns.
ReadResult ShareFileSource::Read(std::span<char> buffer) {
    return file_->Read(buffer);
}

std::optional<std::int64_t> ShareFileSource::Size() const {
    return file_->Size();
}

} // namespace ferrisk
