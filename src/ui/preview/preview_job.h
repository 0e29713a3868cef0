// PreviewJob: the reading of one result for the preview, on a thread of the pane's pool: the
// file's text (a document's through the document helpers, as the search reads it) is read in
// pieces, its hits found by the search's own rules (HitFinder), and windows of text around a hit
// are read on demand, so that a file of any size is never held whole.
#pragma once

#include "archives/archive_names.h"
#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"
#include "engine/match/text_hits.h"
#include "transfers/file_transfer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

/// What the preview looks for: the text and how the search used it.
struct PreviewQuestion {
    std::string text;
    bool inclusive = true;
    bool fuzzy = false;
    int minSimilarity = 0;
};

/// Bytes of text around a hit that the pane shows.
struct PreviewWindow {
    std::int64_t start = 0; ///< offset of the first byte in the text
    std::string bytes;      ///< valid UTF-8 cut at characters, control bytes shown as blanks
};

class PreviewJob {
public:
    /// Bytes read per piece.
    static constexpr std::size_t kPieceSize = 512 * 1024;
    /// Bytes of a window: kWindowBefore before its hit, the rest after it.
    static constexpr std::int64_t kWindowSize = 64 * 1024;
    static constexpr std::int64_t kWindowBefore = 2 * 1024;
    /// Hits counted at most; the reading stops there.
    static constexpr std::size_t kMostHits = 100000;

    /// What the job tells its pane, on the job's thread.
    struct Events {
        std::function<void(PreviewWindow)> window; ///< the first window, once
        std::function<void()> progress;            ///< more hits found (at most every 100 ms)
        std::function<void()> finished;            ///< the reading ended (see Failure)
    };

    /// `location`: what the result names (a local or share file, or an entry of an archive).
    PreviewJob(ItemLocation location, PreviewQuestion question, ShareFileOpener openShare);
    ~PreviewJob();
    PreviewJob(const PreviewJob&) = delete;
    PreviewJob& operator=(const PreviewJob&) = delete;

    /// Reads the result to its end, or until cancelled or kMostHits hits are found.
    void Run(const Events& events);
    /// Asks Run to stop within its piece.
    void Cancel() { cancel_.Cancel(); }
    bool Cancelled() const { return cancel_.IsCancelled(); }

    /// The window around the text offset `at` (kWindowBefore before it, started at a line when
    /// one starts close before it), from the text read so far. Any thread.
    PreviewWindow ReadWindow(std::int64_t at) const;

    /// The hits found so far, in order.
    std::vector<TextHit> Hits() const;
    /// Hit `index` (0 on), or nothing when fewer hits have been found.
    std::optional<TextHit> Hit(std::size_t index) const;
    /// The hits that lie wholly in [from, to), at most `most`; `first` becomes the index of the
    /// first of them.
    std::vector<TextHit> HitsIn(std::int64_t from, std::int64_t to, std::size_t most,
                                std::size_t& first) const;
    std::size_t HitCount() const;
    /// True once Run has ended.
    bool Finished() const { return finished_.load(); }
    /// True when Run stopped at kMostHits.
    bool HitLimitReached() const { return limitReached_.load(); }
    /// True when the search looks for text in this file (an inclusive text that has words).
    bool Searches() const;
    /// Why the file could not be previewed (empty when it could, or when the run was cancelled).
    std::string Failure() const;
    /// The bytes of text read so far.
    std::int64_t TextRead() const { return textRead_.load(); }

private:
    Status openText(const Events& events);
    Status readText(ByteSource& source, const Events& events);
    void finishHits();
    bool takePiece(std::string_view piece, const Events& events);
    void postFirstWindow(const Events& events, bool atEnd);

    ItemLocation location_;
    PreviewQuestion question_;
    ShareFileOpener openShare_;
    CancelToken cancel_;
    HitFinder finder_;

    int textFd_ = -1;           // the file itself, or a private copy of its text
    bool textIsCopy_ = false;   // the text is written to textFd_ as it is read
    std::string fetchedFolder_; // an archive entry's copy lives here; removed with the job

    mutable std::mutex mutex_;
    std::vector<TextHit> hits_;
    std::string failure_;
    std::atomic<std::int64_t> textRead_{0};
    std::atomic<bool> finished_{false};
    std::atomic<bool> limitReached_{false};
    bool firstWindowPosted_ = false;
    std::int64_t lastProgressMs_ = 0;
};

} // namespace ferrisk
