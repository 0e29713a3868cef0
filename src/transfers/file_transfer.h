// Copying and moving one result file into a folder the user chose, on a worker thread: the bytes
// go to a temporary file beside the target, the copy is checked against the source's size, and
// only then does it replace the target and (for a move) the source go away. Plain C++, so that
// nothing of it waits on the user-interface thread.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ferrisk {

enum class TransferMode { Copy, Move };

/// How far a transfer has come; written by the worker, read by the progress window.
struct TransferProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0}; ///< 0 while unknown
};

/// What became of one transfer.
struct TransferOutcome {
    enum Kind {
        Done,      ///< the target holds the file (and, for a move, the source is gone)
        Unchanged, ///< source and target are the same file: nothing to do
        Cancelled, ///< the user stopped it; the target is as it was
        Failed,    ///< see `message`; the target is as it was, the source is kept
    };
    Kind kind = Done;
    std::string message;
};

/// Opens the bytes of a file on a share ("\\HOST\SHARE\dir\f"); null with `status` set when it
/// cannot be read.
using ShareFileOpener =
    std::function<std::unique_ptr<ByteSource>(const std::string& uncPath, Status& status)>;
/// Deletes a file on a share; the last step of moving it off the share.
using ShareFileRemover = std::function<Status(const std::string& uncPath)>;

/// How a transfer reaches files on shares.
struct ShareFileAccess {
    ShareFileOpener open;
    ShareFileRemover remove; ///< without it, share files can be copied but not moved
};

/// Copies or moves `source` (a local path, or a share path reached through `shares`) to
/// `target` (a full local path), replacing a file there. The caller has asked before replacing.
/// A local move on one file system is a rename; otherwise the copy is written to a temporary
/// file in the target's folder, flushed, compared with the size of the source, renamed over the
/// target, and only then is the source of a move deleted (on a share, after the file was
/// closed). A share move without `shares.remove` fails before anything is written.
TransferOutcome TransferFile(const std::string& source, const std::string& target,
                             TransferMode mode, const ShareFileAccess& shares,
                             const CancelToken& cancel, TransferProgress* progress = nullptr);

/// True when both paths name the same existing local file.
bool SameLocalFile(const std::string& a, const std::string& b);

} // namespace ferrisk
