// Opening the files that the file index names, for the content test of an answer from the index:
// the same sources a walk reads them through, without walking their folders.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "engine/walk/entry_source.h"
#include "engine/walk/share_client.h"

#include <functional>
#include <memory>
#include <string>

namespace ferrisk {

/// Opens `entry` of `folder` ("\\PC\docs\a\", "ftp://host/a/", "sftp://host/~/a/").
using RemoteFileOpener = std::function<std::unique_ptr<ByteSource>(
    const std::string& folder, const DirEntry& entry, Status& status, const CancelToken* cancel)>;

/// An opener for one answer, used on one thread. Files of shares are read through share
/// clients made by `shareClients` (ferrisk-smb helpers), one per share, logged on with the
/// stored credentials of the share or else of its computer, as a walk of that share logs on.
/// Files of FTP, FTPS and SFTP servers are read over one session per server, with the log-on
/// of the stored server (anonymous when none is stored). A server or share that cannot be
/// reached fails each of its files at once after the first failure. The opener keeps its
/// helpers and sessions until it is destroyed.
RemoteFileOpener MakeRemoteFileOpener(std::function<std::unique_ptr<ShareClient>()> shareClients);

} // namespace ferrisk
