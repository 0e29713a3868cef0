// ArchiveWalker: libarchive over the engine's byte sources, with the limits checked as the bytes
// flow (in the callbacks that feed libarchive and in every read of an entry).
#include "archives/archive_walk.h"

#include "archives/temp_copy.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::string sizeText(std::int64_t bytes) {
    constexpr std::int64_t kib = 1024, mib = kib * 1024, gib = mib * 1024;
    if (bytes >= gib && bytes % gib == 0)
        return std::to_string(bytes / gib) + " GiB";
    if (bytes >= mib && bytes % mib == 0)
        return std::to_string(bytes / mib) + " MiB";
    if (bytes >= kib && bytes % kib == 0)
        return std::to_string(bytes / kib) + " KiB";
    return std::to_string(bytes) + " bytes";
}

struct ArchiveDeleter {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<struct archive, ArchiveDeleter>;

struct FdCloser {
    int fd = -1;
    ~FdCloser() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string ArchiveSkipReason(ArchiveSkip why, const ArchiveLimits& limits,
                              const std::string& detail) {
    switch (why) {
    case ArchiveSkip::EntryTooLarge:
        return "expands to more than " + sizeText(limits.maxEntryBytes);
    case ArchiveSkip::TotalTooLarge:
        return "archive expands to more than " + sizeText(limits.maxTotalBytes) +
               "; the rest of it is not searched";
    case ArchiveSkip::RatioTooHigh:
        return "archive expands to more than " + std::to_string(limits.maxRatio) +
               " times its packed size; the rest of it is not searched";
    case ArchiveSkip::TooDeep:
        return "archive nested more than " + std::to_string(limits.maxDepth) +
               (limits.maxDepth == 1 ? " level deep" : " levels deep");
    case ArchiveSkip::TooSlow:
        return "archive took longer than " + std::to_string(limits.maxSeconds) +
               " s; the rest of it is not searched";
    case ArchiveSkip::Encrypted:
        return "encrypted";
    case ArchiveSkip::Corrupt:
        return detail.empty() ? std::string("not a readable archive")
                              : "not a readable archive: " + detail;
    case ArchiveSkip::Unreadable:
        return detail.empty() ? std::string("cannot be read") : "cannot be read: " + detail;
    }
    return {};
}

/// Whether `expanded` bytes out of `packed` are more than the limits allow, once past the floor.
static bool RatioExceeded(std::int64_t expanded, std::int64_t packed, const ArchiveLimits& limits) {
    return expanded > limits.ratioFloorBytes &&
           expanded / std::max<std::int64_t>(packed, 1) >= limits.maxRatio;
}

/// One archive being read (the outer one or one nested in it): its libarchive handle, where its
/// packed bytes come from, and what it expanded to so far.
struct ArchiveLevel {
    ArchiveLevel(ArchiveWalker& owner, std::string name, ArchiveKind archiveKind)
        : walker(owner), rowName(std::move(name)), kind(archiveKind) {}

    ArchiveWalker& walker;
    std::string rowName;
    ArchiveKind kind;
    struct archive* handle = nullptr;

    // Packed input: a byte source read front to back, or a file descriptor with random access.
    ByteSource* stream = nullptr;
    int fd = -1;
    std::int64_t fdSize = 0;
    std::int64_t position = 0; // of the descriptor
    std::vector<char> buffer = std::vector<char>(kBlockSize);
    std::int64_t packed = 0;   // bytes handed to libarchive
    bool sourceFailed = false; // the source itself failed (its reader says why)
    std::string sourceError;

    bool opened = false;       // archive_read_open1 succeeded
    std::int64_t expanded = 0; // bytes of entries read
    bool ratioExceeded = false;

    /// Bytes this archive expanded to: the entries read, or the decompressed stream when that
    /// is more (skipped entries of a compressed TAR are decompressed too).
    std::int64_t expandedSoFar() const {
        std::int64_t bytes = expanded;
        if (handle && archive_filter_count(handle) > 1)
            bytes = std::max<std::int64_t>(bytes, archive_filter_bytes(handle, 0));
        return bytes;
    }
    std::int64_t packedSoFar() const { return fd >= 0 ? fdSize : packed; }

    /// The limits of the whole walk and of this level, before more bytes are read.
    bool check() {
        if (!walker.checkWhole())
            return false;
        if (RatioExceeded(expandedSoFar(), packedSoFar(), walker.limits_)) {
            ratioExceeded = true;
            return false;
        }
        return true;
    }

    static la_ssize_t readStream(struct archive* a, void* data, const void** block) {
        auto* level = static_cast<ArchiveLevel*>(data);
        if (!level->check()) {
            archive_set_error(a, ECANCELED, "stopped");
            return -1;
        }
        const ReadResult read = level->stream->Read(level->buffer);
        if (!read.status) {
            level->sourceFailed = true;
            level->sourceError = read.status.message();
            archive_set_error(a, EIO, "%s", read.status.message().c_str());
            return -1;
        }
        level->packed += static_cast<std::int64_t>(read.count);
        *block = level->buffer.data();
        return static_cast<la_ssize_t>(read.count);
    }

    static la_ssize_t readFd(struct archive* a, void* data, const void** block) {
        auto* level = static_cast<ArchiveLevel*>(data);
        if (!level->check()) {
            archive_set_error(a, ECANCELED, "stopped");
            return -1;
        }
        ssize_t count;
        do
            count = ::pread(level->fd, level->buffer.data(), level->buffer.size(), level->position);
        while (count < 0 && errno == EINTR);
        if (count < 0) {
            level->sourceFailed = true;
            level->sourceError = "read error";
            archive_set_error(a, errno, "read error");
            return -1;
        }
        level->position += count;
        *block = level->buffer.data();
        return count;
    }

    static la_int64_t seekFd(struct archive*, void* data, la_int64_t offset, int whence) {
        auto* level = static_cast<ArchiveLevel*>(data);
        std::int64_t target = offset;
        if (whence == SEEK_CUR)
            target += level->position;
        else if (whence == SEEK_END)
            target += level->fdSize;
        if (target < 0)
            return ARCHIVE_FATAL;
        level->position = target;
        return target;
    }

    static la_int64_t skipFd(struct archive*, void* data, la_int64_t request) {
        auto* level = static_cast<ArchiveLevel*>(data);
        const std::int64_t step = std::clamp<std::int64_t>(
            request, 0, std::max<std::int64_t>(level->fdSize - level->position, 0));
        level->position += step;
        return step;
    }
};

/// The bytes of the entry that the level's handle stands at, with the limits checked per read.
class EntryBytes : public ByteSource {
public:
    EntryBytes(ArchiveLevel& level, std::int64_t size) : level_(level), size_(size) {}

    ReadResult Read(std::span<char> buffer) override {
        if (problem_ || quiet_)
            return fail();
        if (!level_.check())
            return failFromLevel();
        if (buffer.empty())
            return {};
        const la_ssize_t count = archive_read_data(level_.handle, buffer.data(), buffer.size());
        if (count < 0)
            return failFromLevel();
        if (count == 0)
            ended_ = true;
        read_ += count;
        level_.expanded += count;
        level_.walker.total_ += count;
        const ArchiveLimits& limits = level_.walker.limits_;
        if (read_ > limits.maxEntryBytes) {
            problem_ = ArchiveSkip::EntryTooLarge;
            return fail();
        }
        if (!level_.check())
            return failFromLevel();
        return {static_cast<std::size_t>(count), Status::Ok()};
    }

    /// The size the archive tells, or, when it tells none (a single compressed file), the
    /// bytes read once the entry was read to its end.
    std::optional<std::int64_t> Size() const override {
        if (size_ >= 0)
            return size_;
        if (ended_)
            return read_;
        return std::nullopt;
    }

    /// Why reading stopped early, when it did for a reason to log.
    const std::optional<ArchiveSkip>& Problem() const { return problem_; }
    const std::string& Detail() const { return detail_; }
    /// Reading stopped for a reason reported elsewhere (the run stopped, a limit of the whole
    /// walk, the archive around it failed).
    bool Quiet() const { return quiet_; }

private:
    ReadResult fail() const {
        return {0, Status::Error(problem_
                                     ? ArchiveSkipReason(*problem_, level_.walker.limits_, detail_)
                                     : std::string("stopped"))};
    }
    ReadResult failFromLevel() {
        if (level_.walker.Cancelled() || level_.walker.stopReason_ || level_.sourceFailed) {
            quiet_ = true;
        } else if (level_.ratioExceeded) {
            problem_ = ArchiveSkip::RatioTooHigh;
        } else {
            const char* error = archive_error_string(level_.handle);
            const std::string text = error ? error : "";
            problem_ = text.find("ncrypt") != std::string::npos ||
                               text.find("assphrase") != std::string::npos
                           ? ArchiveSkip::Encrypted
                           : ArchiveSkip::Corrupt;
            detail_ = text;
        }
        return fail();
    }

    ArchiveLevel& level_;
    std::int64_t size_;
    std::int64_t read_ = 0;
    bool ended_ = false;
    std::optional<ArchiveSkip> problem_;
    std::string detail_;
    bool quiet_ = false;
};

ArchiveWalker::ArchiveWalker(ArchiveLimits limits, Hooks hooks, const CancelToken* cancel)
    : limits_(limits), hooks_(std::move(hooks)), cancel_(cancel) {}

bool ArchiveWalker::checkWhole() {
    if (stopReason_ || Cancelled())
        return false;
    if (total_ > limits_.maxTotalBytes)
        stopReason_ = ArchiveSkip::TotalTooLarge;
    else if (outer_ && RatioExceeded(total_, outer_->packedSoFar(), limits_))
        stopReason_ = ArchiveSkip::RatioTooHigh;
    else if (std::chrono::steady_clock::now() >= deadline_)
        stopReason_ = ArchiveSkip::TooSlow;
    return !stopReason_;
}

void ArchiveWalker::skip(const std::string& rowName, ArchiveSkip why, const std::string& detail) {
    if (hooks_.skipped && !Cancelled())
        hooks_.skipped(rowName, ArchiveSkipReason(why, limits_, detail));
}

bool ArchiveWalker::Walk(const std::string& rowName, ByteSource& source,
                         const std::string& localPath) {
    total_ = 0;
    stopReason_.reset();
    stopLogged_ = false;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.maxSeconds);
    const ArchiveKind kind = ArchiveKindOf(rowName);
    if (kind == ArchiveKind::None)
        return false;
    if (limits_.maxDepth < 1) {
        skip(rowName, ArchiveSkip::TooDeep);
        return false;
    }
    way_.clear();
    return walk(rowName, rowName, kind, source, localPath, 1);
}

bool ArchiveWalker::levelFailed(ArchiveLevel& level, bool reportSource) {
    if (Cancelled())
        return false;
    if (stopReason_) {
        if (!stopLogged_) {
            stopLogged_ = true;
            skip(level.rowName, *stopReason_);
        }
        return false;
    }
    if (level.ratioExceeded) {
        skip(level.rowName, ArchiveSkip::RatioTooHigh);
        return false;
    }
    if (level.sourceFailed) {
        // A nested archive whose entry failed: the archive around it says why.
        if (reportSource)
            skip(level.rowName, ArchiveSkip::Unreadable, level.sourceError);
        return false;
    }
    const char* error = level.handle ? archive_error_string(level.handle) : nullptr;
    const std::string text = error ? error : "";
    // Before the open succeeded no format has been chosen that could be asked.
    if ((level.opened && archive_read_has_encrypted_entries(level.handle) > 0) ||
        text.find("ncrypt") != std::string::npos || text.find("assphrase") != std::string::npos)
        skip(level.rowName, ArchiveSkip::Encrypted);
    else
        skip(level.rowName, ArchiveSkip::Corrupt, text);
    return false;
}

bool ArchiveWalker::walk(const std::string& rowName, const std::string& archiveName,
                         ArchiveKind kind, ByteSource& source, const std::string& localPath,
                         int depth) {
    ArchiveLevel level(*this, rowName, kind);
    // The outer file's level bounds what every level inside it expands to.
    struct OuterLevel {
        ArchiveWalker& walker;
        bool isOuter;
        ~OuterLevel() {
            if (isOuter)
                walker.outer_ = nullptr;
        }
    } outer{*this, depth == 1};
    if (depth == 1)
        outer_ = &level;
    FdCloser file;
    if (NeedsRandomAccess(kind)) {
        if (!localPath.empty())
            file.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (file.fd < 0) {
            Status copied;
            file.fd = CopyToTemporaryFile(source, copied, [this] { return checkWhole(); });
            if (file.fd < 0) {
                if (Cancelled() || stopReason_)
                    return levelFailed(level, true);
                // A nested archive whose own entry failed is reported by the level around it.
                if (auto* entry = dynamic_cast<EntryBytes*>(&source);
                    entry && (entry->Problem() || entry->Quiet()))
                    return false;
                skip(rowName, ArchiveSkip::Unreadable, copied.message());
                return false;
            }
        }
        struct stat info {};
        if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            skip(rowName, ArchiveSkip::Unreadable, "not a regular file");
            return false;
        }
        level.fd = file.fd;
        level.fdSize = info.st_size;
    } else {
        level.stream = &source;
    }

    // Bytes too few for any archive: not worth the library's set-up, which is the larger part
    // of opening a small file.
    const std::optional<std::int64_t> known =
        level.fd >= 0 ? std::optional<std::int64_t>(level.fdSize) : source.Size();
    if (known && *known < kSmallestArchiveBytes) {
        skip(rowName, ArchiveSkip::Corrupt, kTooShortForArchive);
        return false;
    }

    ArchivePtr archive(archive_read_new());
    struct archive* a = archive.get();
    level.handle = a;
    // Only the decompressors linked into the library: none that starts an outside program.
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    switch (kind) {
    case ArchiveKind::Zip:
        archive_read_support_format_zip(a);
        break;
    case ArchiveKind::SevenZip:
        archive_read_support_format_7zip(a);
        break;
    case ArchiveKind::Tar:
        archive_read_support_format_tar(a);
        archive_read_support_format_gnutar(a);
        break;
    case ArchiveKind::Compressed:
    case ArchiveKind::None:
        archive_read_support_format_raw(a);
        break;
    }
    archive_read_set_callback_data(a, &level);
    if (level.fd >= 0) {
        archive_read_set_read_callback(a, &ArchiveLevel::readFd);
        archive_read_set_seek_callback(a, &ArchiveLevel::seekFd);
        archive_read_set_skip_callback(a, &ArchiveLevel::skipFd);
    } else {
        archive_read_set_read_callback(a, &ArchiveLevel::readStream);
    }
    if (archive_read_open1(a) != ARCHIVE_OK)
        return levelFailed(level, depth == 1);
    level.opened = true;

    std::int64_t position = -1; // of the header read last
    while (true) {
        struct archive_entry* header = nullptr;
        const int next = archive_read_next_header(a, &header);
        if (next == ARCHIVE_EOF)
            break;
        if (next == ARCHIVE_RETRY)
            continue;
        if (next < ARCHIVE_WARN)
            return levelFailed(level, depth == 1);
        ++position;
        if (kind == ArchiveKind::Compressed && archive_filter_count(a) < 2) {
            skip(rowName, ArchiveSkip::Corrupt, "not compressed");
            return false;
        }
        if (archive_entry_filetype(header) != AE_IFREG)
            continue; // folders, links and devices hold nothing to search
        ArchiveEntry entry;
        const char* stored = archive_entry_pathname_utf8(header);
        if (!stored)
            stored = archive_entry_pathname(header);
        entry.path = ShownEntryName(archiveName, stored ? stored : "");
        if (entry.path.empty())
            continue; // a name that names nothing once cleaned
        entry.rowName = rowName + kArchiveSeparator + entry.path;
        entry.steps = way_;
        entry.steps.push_back({stored ? stored : "", position});
        entry.size = archive_entry_size_is_set(header) ? archive_entry_size(header) : -1;
        entry.hasTime = archive_entry_mtime_is_set(header) != 0;
        entry.mtime = entry.hasTime ? archive_entry_mtime(header) : 0;
        entry.depth = depth;
        if (archive_entry_is_encrypted(header)) {
            skip(entry.rowName, ArchiveSkip::Encrypted);
            continue;
        }
        if (entry.size > limits_.maxEntryBytes) {
            skip(entry.rowName, ArchiveSkip::EntryTooLarge);
            continue;
        }
        EntryBytes bytes(level, entry.size);
        const ArchiveKind inner = ArchiveKindOf(entry.path);
        if (inner == ArchiveKind::None || (hooks_.asFile && hooks_.asFile(entry))) {
            if (hooks_.entry)
                hooks_.entry(entry, &bytes);
        } else {
            if (hooks_.entry)
                hooks_.entry(entry, nullptr);
            if (hooks_.descend && !hooks_.descend(entry)) {
                // not wanted: its bytes are passed over
            } else if (depth >= limits_.maxDepth)
                skip(entry.rowName, ArchiveSkip::TooDeep);
            else {
                way_.push_back(entry.steps.back());
                walk(entry.rowName, entry.path, inner, bytes, {}, depth + 1);
                way_.pop_back();
            }
        }
        if (Cancelled() || stopReason_ || bytes.Quiet() || level.ratioExceeded)
            return levelFailed(level, depth == 1);
        if (const auto& problem = bytes.Problem()) {
            if (*problem == ArchiveSkip::EntryTooLarge || *problem == ArchiveSkip::Encrypted) {
                skip(entry.rowName, *problem);
                continue;
            }
            skip(rowName, *problem, bytes.Detail());
            return false;
        }
    }
    return true;
}

} // namespace ferrisk
