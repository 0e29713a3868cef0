// ArchiveWalker: the entries of an archive, handed one by one to the caller as byte sources, with
// nested archives walked in turn and limits that keep a hostile archive from taking the machine.
#pragma once

#include "archives/archive_names.h"
#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

struct ArchiveLevel;
class EntryBytes;

/// Bounds on the work that one archive (with everything nested in it) may cause.
struct ArchiveLimits {
    /// Expanded bytes of one entry, at most: a larger entry is skipped.
    std::int64_t maxEntryBytes = 1LL << 30;
    /// Expanded bytes of all entries of one archive, nested ones included: the rest of the
    /// archive is skipped.
    std::int64_t maxTotalBytes = 4LL << 30;
    /// Expanded bytes per packed byte of one archive, at most, checked once more than
    /// `ratioFloorBytes` have been expanded (small, highly compressible files are common). The
    /// bytes expanded through all levels are held to the same ratio of the outer file, so
    /// archives nested in archives cannot multiply it.
    std::int64_t maxRatio = 200;
    std::int64_t ratioFloorBytes = 16LL << 20;
    /// Archives inside archives: an archive at this depth (1: a file of the folder) is walked,
    /// a deeper one is not.
    int maxDepth = 2;
    /// Seconds spent on one archive, at most (0: the first look at the clock ends it).
    int maxSeconds = 120;
};

/// The fewest bytes that an archive or compressed file of any kind searched can have (a zstd
/// frame that holds nothing); a shorter file is not handed to the archive library.
inline constexpr std::int64_t kSmallestArchiveBytes = 9;

/// The detail of the skip of such a file (ArchiveSkip::Corrupt).
inline constexpr const char* kTooShortForArchive = "too short to be an archive";

/// Why an archive or one of its entries was not searched (to its end).
enum class ArchiveSkip {
    EntryTooLarge,
    TotalTooLarge,
    RatioTooHigh,
    TooDeep,
    TooSlow,
    Encrypted,
    Corrupt,
    Unreadable,
};

/// The reason text of a skip, the words of its log line: the one place these texts are written.
/// `detail` is what the library said (for a corrupt archive), or empty.
std::string ArchiveSkipReason(ArchiveSkip why, const ArchiveLimits& limits,
                              const std::string& detail = {});

/// One file entry of an archive.
struct ArchiveEntry {
    std::string path;       ///< cleaned path inside its archive, "/" between parts
    std::string rowName;    ///< the archive's row name, "|", and `path`: shown, never parsed
    /// Where the entry lies: per level from the outer archive down, its stored name and position.
    std::vector<EntryStep> steps;
    std::int64_t size = -1; ///< expanded size, -1 when the archive does not tell
    bool hasTime = false;
    std::time_t mtime = 0;
    int depth = 1; ///< 1: an entry of the outer archive; 2: of an archive inside it; ...
};

class ArchiveWalker {
public:
    struct Hooks {
        /// A file entry. `content` gives its expanded bytes from the first; the caller reads as
        /// much as it needs (a failed read ends the test; the walker logs why). Its Size() is
        /// the entry's size, or, when the archive does not tell it, the bytes read once they
        /// were read to the end. For a nested archive that is walked, `content` is null: the
        /// name alone is offered.
        std::function<void(const ArchiveEntry& entry, ByteSource* content)> entry;
        /// An archive or entry that was skipped (`rowName`) and why (ArchiveSkipReason).
        std::function<void(const std::string& rowName, const std::string& why)> skipped;
        /// An entry that is an archive but is wanted as a file (its packed bytes handed to
        /// `entry`) instead of walked; unset: every nested archive within the depth is walked.
        std::function<bool(const ArchiveEntry& entry)> asFile;
        /// Whether a nested archive (within the depth) is walked; unset: every one is.
        std::function<bool(const ArchiveEntry& entry)> descend;
    };

    ArchiveWalker(ArchiveLimits limits, Hooks hooks, const CancelToken* cancel = nullptr);

    /// Walks the archive `rowName` (its kind from its name) read from `source`. `localPath`,
    /// when not empty, is the same archive as a local file, read in place where random access
    /// is needed; otherwise such an archive is copied into a private temporary file first.
    /// Returns false when the archive was not walked to its end (skipped, corrupt, stopped).
    bool Walk(const std::string& rowName, ByteSource& source, const std::string& localPath = {});

    /// True once the walk was stopped by its cancellation token.
    bool Cancelled() const { return IsCancelled(cancel_); }

private:
    friend struct ArchiveLevel;
    friend class EntryBytes;
    bool walk(const std::string& rowName, const std::string& archiveName, ArchiveKind kind,
              ByteSource& source, const std::string& localPath, int depth);
    /// The limits of the whole walk (stop, total size, time); false once one is reached.
    bool checkWhole();
    /// Logs why `level` ended early, unless the run stopped or the level around it reports it.
    bool levelFailed(ArchiveLevel& level, bool reportSource);
    void skip(const std::string& rowName, ArchiveSkip why, const std::string& detail = {});

    ArchiveLimits limits_;
    Hooks hooks_;
    const CancelToken* cancel_;
    std::int64_t total_ = 0; // bytes expanded from the outer archive so far, all levels
    const ArchiveLevel* outer_ = nullptr; // the level of the file walked, while it is walked
    std::chrono::steady_clock::time_point deadline_;
    std::optional<ArchiveSkip> stopReason_; // a limit of the whole walk was reached
    bool stopLogged_ = false;
    std::vector<EntryStep> way_; // the entries leading to the level being read
};

} // namespace ferrisk
