// IndexSink: the run sink that keeps what the walkers listed in the file index. Walkers hand
// over each folder they read to its end; one writer thread of the sink writes what was queued
// meanwhile in batches, so walkers wait on the disk only when they are a whole queue ahead of it
// (the queue is bounded, so a fast walk of a big tree does not hold the tree in memory). Put
// beside the window's, the command line's or a task's sink with a TeeSink.
#pragma once

#include "engine/run/run_sink.h"
#include "index/file_index.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace ferrisk {

class IndexSink : public RunSink {
public:
    /// Entries (files and folders, and one for each listing) that may wait in the queue before
    /// walkers wait for the writer, and the most one batch takes.
    static constexpr std::size_t kMaxQueuedEntries = 100000;
    static constexpr std::size_t kMaxBatchEntries = 50000;

    /// Writes to `store`, which from now on only the sink's writer thread uses.
    explicit IndexSink(std::unique_ptr<IndexStore> store);
    /// Writes what is still queued, then ends the writer.
    ~IndexSink() override;
    IndexSink(const IndexSink&) = delete;
    IndexSink& operator=(const IndexSink&) = delete;

    /// Whether a failure to write stops the run (its next FolderListed answers Stop): for runs
    /// that walk only to fill the index. Set before the run starts. Off: the run goes on
    /// without the index.
    void StopRunOnFailure(bool stop) { stopRunOnFailure_ = stop; }

    bool WantsProgress() const override { return false; }
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override;
    void RunFinished(const RunTotals& totals) override;
    bool WantsListings() const override { return true; }
    SinkAnswer FolderListed(const FolderListing& listing) override;

    /// Waits until every folder handed over so far is written (or given up).
    void Flush();
    /// The first failure of a write, or Ok. After a failure the sink writes nothing more: a
    /// locked, damaged or full index is reported once and never holds the run up.
    Status Problem() const;
    /// Folders and files written so far.
    std::int64_t FoldersWritten() const;
    std::int64_t FilesWritten() const;

private:
    struct Pending {
        FolderListing listing;
        std::int64_t seenAt = 0;
    };
    void writerMain();

    std::unique_ptr<IndexStore> store_; // the writer thread's only
    bool stopRunOnFailure_ = false;
    mutable std::mutex mutex_;          // guards everything below
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::condition_variable room_;      // the queue took some out: walkers may add again
    std::deque<Pending> queue_;
    std::size_t queuedEntries_ = 0;
    bool writing_ = false;
    bool ending_ = false;
    Status problem_;
    std::int64_t folders_ = 0;
    std::int64_t files_ = 0;
    std::thread writer_; // last: starts when everything above exists
};

} // namespace ferrisk
