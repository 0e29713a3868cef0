// Download: one file from an FTP address into a local folder.
#include "network/ftp_download.h"

#include "engine/results/result_name.h"
#include "network/ftp_list_items.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

namespace ferrisk {

std::string Download(TSearchFTP& servers, const std::string& url, const std::string& folder,
                     DownloadProgress* progress, const DownloadOptions& options) {
    auto fail = [&](const std::string& why) {
        if (options.failure)
            *options.failure = Status::Error(why);
        return std::string();
    };
    // Result names begin with their scheme as written; an FTP address is taken in any case.
    std::optional<FileProtocol> protocol = ProtocolOfAddress(url);
    if (!protocol && url.size() >= 6 && ::strncasecmp(url.c_str(), "ftp://", 6) == 0)
        protocol = FileProtocol::Ftp;
    if (!protocol)
        return fail(url + ": not an ftp://, ftps:// or sftp:// address");
    const std::string rest = url.substr(ProtocolScheme(*protocol).size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return fail(url + ": the address names no file");
    const std::string host = rest.substr(0, slash);
    const std::string remotePath = rest.substr(slash);
    const std::size_t last = remotePath.rfind('/');
    const std::string name = remotePath.substr(last + 1);
    // The last part of the address becomes a local file name: it must be one plain name, so
    // that the file lands in `folder` and nowhere else.
    if (!TFTPListItem::IsSafeEntryName(name) || folder.empty())
        return fail(url + ": the address does not end in a file name");
    if (HasDotComponent(remotePath))
        return fail(url + ": a part of the address is \".\" or \"..\"");
    const std::string remoteFolder = last == 0 ? "/" : remotePath.substr(0, last);

    TSearchFTP::Server logon;
    if (options.logon) {
        logon = *options.logon;
    } else if (const auto entry = servers.FindByHost(host, *protocol)) {
        logon = *entry;
    } else if (*protocol == FileProtocol::Sftp) {
        // An SSH server knows no anonymous user: the user's own name, with the user's keys.
        const char* user = std::getenv("USER");
        logon.user = user ? user : "";
    } else {
        logon.user = kAnonymousUser;
        logon.password = DefaultAnonymousPassword;
    }

    FtpClient client(options.client);
    client.SetHost(host);
    client.SetUser(logon.user);
    client.SetPassword(logon.password);
    client.SetProtocol(*protocol);
    client.SetTrustedCertificate(logon.certificate);
    client.SetAcceptedHostKey(logon.acceptedHostKey);
    if (FtpResult r = client.Connect(options.cancel); !r.ok())
        return fail(r.status.message());
    if (FtpResult r = client.ChangeFolder(remoteFolder); !r.ok())
        return fail(r.status.message());

    const std::optional<std::string> inside = PathInsideFolder(folder, name);
    if (!inside)
        return fail(url + ": the file would not land in " + folder);
    const std::string target = *inside;
    std::string partial =
        (folder.back() == '/' ? folder : folder + "/") + ".ferrisk-download-XXXXXX";
    const int fd = ::mkstemp(partial.data());
    if (fd < 0)
        return fail("cannot write into " + folder + ": " + std::strerror(errno));
    ::close(fd);

    bool cancelled = false;
    // The size the server gives bounds the copy.
    const std::optional<std::int64_t> size = client.FileSize(name, options.cancel);
    const std::int64_t allowed = size ? AllowedCopySize(*size) : std::int64_t{-1};
    if (progress) {
        progress->Start(url, size.value_or(0));
        client.SetProgressHandler([&](std::int64_t, std::int64_t now) {
            if (progress->CancelRequested()) {
                cancelled = true;
                return false;
            }
            progress->SetPosition(now);
            return true;
        });
    }
    const FtpResult got = client.Get(name, partial, options.cancel, allowed);
    if (progress) {
        std::error_code ec;
        if (got.ok())
            progress->SetPosition(
                static_cast<std::int64_t>(std::filesystem::file_size(partial, ec)));
        progress->Finish();
        cancelled = cancelled || progress->CancelRequested();
    }
    client.Disconnect();
    std::string why;
    // A stop ends the transfer with an error of its own; it is told as what it is.
    if (cancelled || got.cancelled || IsCancelled(options.cancel))
        why = url + ": cancelled";
    else if (!got.ok())
        why = got.status.message();
    else if (std::rename(partial.c_str(), target.c_str()) != 0)
        why = "cannot write " + target + ": " + std::strerror(errno);
    if (!why.empty()) {
        ::unlink(partial.c_str());
        return fail(why);
    }
    return target;
}

} // namespace ferrisk
