// PreviewJob: where a result's bytes come from (the one place that knows: a local file, a share
// file, an archive entry copied out, a document's text through the helpers), how they are read in
// pieces, and how windows of the text are read back.
#include "ui/preview/preview_job.h"

#include "documents/document_helper_pool.h"
#include "documents/document_text.h"
#include "engine/walk/file_byte_source.h"
#include "engine/walk/replayed_byte_source.h"
#include "transfers/archive_entry_fetch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace ferrisk {

namespace {

// Steady milliseconds are used only to space progress events, so a change of the wall clock cannot
// hold them back or release a burst.
std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// openText refuses names with these schemes unless they name an archive entry.
bool IsFtpName(const std::string& name) {
    return StartsWith(name, "ftp://") || StartsWith(name, "ftps://") || StartsWith(name, "sftp://");
}

// Cuts at the last slash or backslash, so "a\\b/c.txt" gives "c.txt", and a name with neither
// comes back whole; DetectDocument gets this name.
std::string BaseName(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// An unnamed private file for the text of a source that cannot be read again at will.
int PrivateTextFile(Status& status) {
    // TMPDIR is used only when it is set and not empty, else "/tmp".
    const char* folder = std::getenv("TMPDIR");
    std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                          "/ferrisk-preview-XXXXXX";
    // mkostemp replaces the six X's with a unique name and creates the file exclusively; O_CLOEXEC
    // keeps the descriptor from being inherited by programs started later.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        status = Status::Error("No temporary file could be made for the preview.");
        return -1;
    }
    // Unlinking at once leaves the file reachable only through fd, so its space goes back when the
    // descriptor is closed in the destructor, or when the process ends.
    unlink(pattern.c_str());
    return fd;
}

// write may take fewer bytes than asked, so the rest is written again until none is left; any
// error gives false.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Length of the UTF-8 sequence a lead byte starts (1 for anything else).
std::size_t SequenceLength(unsigned char lead) {
    // 0xF0 to 0xF7 start four bytes, 0xE0 up start three and 0xC0 up start two; for example 0xE2
    // gives 3, while ASCII and continuation bytes (0x80 to 0xBF) give 1.
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

PreviewJob::PreviewJob(ItemLocation location, PreviewQuestion question, ShareFileOpener openShare)
    : location_(std::move(location)), question_(std::move(question)),
      openShare_(std::move(openShare)),
      finder_(question_.inclusive ? question_.text : std::string(), question_.fuzzy,
              question_.minSimilarity) {}

// Closing the descriptor also frees a private text copy, since that file was unlinked when made.
PreviewJob::~PreviewJob() {
    if (textFd_ >= 0)
        close(textFd_);
    if (!fetchedFolder_.empty()) {
        std::error_code ignored; // a copy that cannot be removed stays in the temporary folder
        std::filesystem::remove_all(fetchedFolder_, ignored);
    }
}

bool PreviewJob::Searches() const {
    return finder_.Searches();
}

std::vector<TextHit> PreviewJob::Hits() const {
    // Copied under the lock because takePiece appends to hits_ on the job's thread while the pane
    // reads.
    std::lock_guard lock(mutex_);
    return hits_;
}

std::optional<TextHit> PreviewJob::Hit(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= hits_.size())
        return std::nullopt;
    return hits_[index];
}

std::vector<TextHit> PreviewJob::HitsIn(std::int64_t from, std::int64_t to, std::size_t most,
                                        std::size_t& first) const {
    std::lock_guard lock(mutex_);
    // lower_bound relies on hits_ being in offset order; first is the index of the first hit at or
    // after `from`, even when none fits.
    auto it = std::lower_bound(hits_.begin(), hits_.end(), from,
                               [](const TextHit& h, std::int64_t at) { return h.offset < at; });
    first = static_cast<std::size_t>(it - hits_.begin());
    std::vector<TextHit> in;
    // Stops at the first hit that ends past `to`; with hits at 10 (length 3) and 50 (length 4) and
    // to = 52, only the first is returned.
    for (; it != hits_.end() && in.size() < most && it->offset + it->length <= to; ++it)
        in.push_back(*it);
    return in;
}

std::size_t PreviewJob::HitCount() const {
    std::lock_guard lock(mutex_);
    return hits_.size();
}

std::string PreviewJob::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

void PreviewJob::Run(const Events& events) {
    Status status = openText(events);
    // A cancelled run leaves failure_ empty, so a result that was switched away from never shows
    // an error.
    if (!status.ok() && !cancel_.IsCancelled()) {
        std::lock_guard lock(mutex_);
        failure_ = status.message();
    }
    if (status.ok() && !cancel_.IsCancelled()) {
        // The finder may hold hits back until the text ends; they are added first, and the window
        // is then posted with atEnd so a text without hits, or shorter than a window, is still
        // shown.
        finishHits();
        postFirstWindow(events, true);
    }
    // finished_ is set before the event, so the pane sees Finished() true when it handles it.
    finished_ = true;
    if (events.finished)
        events.finished();
}

Status PreviewJob::openText(const Events& events) {
    std::string path = location_.file;
    if (location_.IsEntry()) {
        Status status;
        // An archive entry is copied out to a file first; the folder of that copy is kept so the
        // destructor can remove it.
        path = FetchArchiveEntry(location_, openShare_, cancel_, status);
        if (path.empty())
            return status.ok() ? Status::Error("The archive entry could not be read.") : status;
        fetchedFolder_ = std::filesystem::path(path).parent_path().string();
    } else if (IsFtpName(location_.file)) {
        return Status::Error("Preview is not available for files on FTP servers.");
    }

    std::unique_ptr<ByteSource> source;
    // A path that starts with two backslashes names a share file and is read through openShare_.
    if (StartsWith(path, "\\\\")) {
        if (!openShare_)
            return Status::Error("Preview is not available for files on shares.");
        Status status;
        source = openShare_(path, status);
        if (!source)
            return status.ok() ? Status::Error("The file on the share could not be read.") : status;
    } else {
        auto file = std::make_unique<FileByteSource>();
        if (Status s = file->Open(path); !s.ok())
            return s;
        source = std::move(file);
    }

    ReplayedByteSource replayed(*source);
    // The first 8192 bytes are what DetectDocument inspects; the same source is then read by
    // readText or by the document reader.
    if (Status s = replayed.ReadHead(8192); !s.ok())
        return s;
    const DocumentKind kind = DetectDocument(BaseName(path), replayed.Head());
    Status status;
    const bool local = !StartsWith(path, "\\\\");
    // A document's text and a share file's bytes cannot be read back from the file by text offset,
    // so they are written to a private copy as read; a plain local file is opened again and read
    // back directly.
    if (kind != DocumentKind::None || !local) {
        textFd_ = PrivateTextFile(status);
        textIsCopy_ = true;
    } else {
        textFd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (textFd_ < 0)
            status = Status::Error("The file could not be opened: " + path);
    }
    if (!status.ok())
        return status;
    if (kind == DocumentKind::None)
        return readText(replayed, events);
    return ReadDocumentIsolated(replayed, kind, DocumentLimits{}, &cancel_,
                                [&](std::string_view utf8) { return takePiece(utf8, events); });
}

Status PreviewJob::readText(ByteSource& source, const Events& events) {
    // One kPieceSize buffer is reused for every read.
    std::string piece(kPieceSize, '\0');
    for (;;) {
        if (cancel_.IsCancelled())
            return Status::Error("cancelled");
        const ReadResult r = source.Read({piece.data(), piece.size()});
        if (!r.status.ok())
            return r.status;
        // A read of zero bytes is the end of the file.
        if (r.count == 0)
            break;
        // takePiece returns false at the hit limit, on a failed copy (failure_ already set) or on
        // cancel; the loop then ends with Ok.
        if (!takePiece(std::string_view(piece.data(), r.count), events))
            break;
    }
    return Status::Ok();
}

void PreviewJob::finishHits() {
    std::vector<TextHit> found;
    finder_.Finish(found);
    std::lock_guard lock(mutex_);
    for (const TextHit& hit : found) {
        // The same kMostHits cap as in takePiece applies to the hits held back until the end.
        if (hits_.size() >= kMostHits) {
            limitReached_ = true;
            break;
        }
        hits_.push_back(hit);
    }
}

bool PreviewJob::takePiece(std::string_view piece, const Events& events) {
    if (cancel_.IsCancelled())
        return false;
    // The copy is written before textRead_ grows, so ReadWindow never reads past bytes that are in
    // the file.
    if (textIsCopy_ && !WriteAll(textFd_, piece)) {
        std::lock_guard lock(mutex_);
        failure_ = "The text of the file could not be kept for the preview: the temporary "
                   "folder may be full.";
        return false;
    }
    std::vector<TextHit> found;
    finder_.Feed(piece, found);
    bool more = true;
    {
        std::lock_guard lock(mutex_);
        for (const TextHit& hit : found) {
            // At kMostHits no more hits are kept, and returning false ends the reading.
            if (hits_.size() >= kMostHits) {
                limitReached_ = true;
                more = false;
                break;
            }
            hits_.push_back(hit);
        }
    }
    textRead_ += static_cast<std::int64_t>(piece.size());
    postFirstWindow(events, false);
    const std::int64_t now = NowMs();
    // Progress is posted only when this piece brought hits and at least 100 ms have passed since
    // the last one.
    if (!found.empty() && now - lastProgressMs_ >= 100 && events.progress) {
        lastProgressMs_ = now;
        events.progress();
    }
    return more;
}

void PreviewJob::postFirstWindow(const Events& events, bool atEnd) {
    if (firstWindowPosted_ || cancel_.IsCancelled())
        return;
    std::int64_t at = 0;
    {
        std::lock_guard lock(mutex_);
        if (!hits_.empty())
            at = hits_.front().offset;
        else if (finder_.Searches() && !atEnd)
            return; // the first hit may come yet
    }
    // The window is shown once the text it covers has been read, or the text has ended.
    const std::int64_t end = std::max<std::int64_t>(at - kWindowBefore, 0) + kWindowSize;
    if (!atEnd && textRead_.load() < end)
        return;
    firstWindowPosted_ = true;
    if (events.window)
        events.window(ReadWindow(at));
}

PreviewWindow PreviewJob::ReadWindow(std::int64_t at) const {
    PreviewWindow window;
    const std::int64_t limit = textRead_.load();
    // The start is clamped to the text read so far, and the window is shortened to what has been
    // read beyond it.
    window.start = std::clamp<std::int64_t>(at - kWindowBefore, 0, limit);
    const std::int64_t want = std::min(kWindowSize, limit - window.start);
    window.bytes.resize(static_cast<std::size_t>(want));
    std::size_t got = 0;
    // pread may return fewer bytes than asked; it is called again until the window is full, or
    // stops at end or error and keeps what came.
    while (got < window.bytes.size()) {
        const ssize_t n = pread(textFd_, window.bytes.data() + got, window.bytes.size() - got,
                                static_cast<off_t>(window.start) + static_cast<off_t>(got));
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    window.bytes.resize(got);
    std::string& b = window.bytes;
    // Begin at a line when one begins before the hit, else at a character.
    std::size_t skip = 0;
    if (window.start > 0) {
        // With at = 5000 the window starts at 2952 and before is 2048; a newline at byte 100 makes
        // the window start at byte 101, just after it.
        const auto before = static_cast<std::size_t>(std::max<std::int64_t>(at - window.start, 0));
        const std::size_t newline = b.find('\n');
        if (newline != std::string::npos && newline < before)
            skip = newline + 1;
        // Continuation bytes are skipped so the window never starts in the middle of a character.
        while (skip < b.size() && (static_cast<unsigned char>(b[skip]) & 0xC0) == 0x80)
            ++skip;
    }
    b.erase(0, skip);
    window.start += static_cast<std::int64_t>(skip);
    // End at a whole character.
    for (std::size_t back = 1; back <= 4 && back <= b.size(); ++back) {
        const auto c = static_cast<unsigned char>(b[b.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        if (SequenceLength(c) > back)
            b.resize(b.size() - back);
        break;
    }
    // Control bytes other than tab and newline, and DEL, become spaces one for one, so byte
    // offsets still line up with the hits.
    for (char& c : b) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n') || u == 0x7F)
            c = ' ';
    }
    return window;
}

} // namespace ferrisk
