// Download: fetches one file from an "ftp://host/path/name" address into a local folder, for
// opening FTP results and for ferrisk-cli's fetch command.
#pragma once

#include "base/cancel_token.h"
#include "catalogues/search_ftp.h"
#include "network/download_progress.h"
#include "network/ftp_client.h"

#include <optional>
#include <string>

namespace ferrisk {

/// The user name anonymous FTP servers accept, used when a host has no catalogue entry.
inline constexpr char kAnonymousUser[] = "anonymous";

/// How a download logs on and how long it may wait.
struct DownloadOptions {
    /// User and password to log on with; when not given, the catalogue entry of the host for
    /// the address's protocol, or an anonymous log-on with DefaultAnonymousPassword when it has
    /// none (on an SFTP server: the user's own name, with the user's keys).
    std::optional<TSearchFTP::Server> logon;
    FtpClient::Settings client;
    /// Ends the download like a cancel request of `progress`.
    const CancelToken* cancel = nullptr;
    /// When given, receives why nothing was fetched (host, path and reason), for callers that
    /// show it; left untouched on success.
    Status* failure = nullptr;
};

/// Fetches the file named by `url` ("ftp://", "ftps://" or "sftp://" + host + remote path, names
/// as the results show them, not percent-encoded) into `folder` under the last part of the URL, replacing a file of
/// that name there. Returns the local path, or the empty text when nothing was fetched: an
/// address without a path, a last part that is not a plain file name ("", ".", ".."), a
/// failed log-on, a failed or cancelled transfer. The file is written under a temporary name
/// and renamed when complete, so a failure or a cancel leaves no partial file and keeps a file
/// that was there before; a symbolic link of that name is replaced, never followed.
std::string Download(TSearchFTP& servers, const std::string& url, const std::string& folder,
                     DownloadProgress* progress = nullptr, const DownloadOptions& options = {});

} // namespace ferrisk
