// IndexSink: listings queued by the walkers, written by one thread of the sink.
#include "index/index_sink.h"

#include "index/index_rows.h"

#include <algorithm>
#include <chrono>

namespace ferrisk {

IndexSink::IndexSink(std::unique_ptr<IndexStore> store)
    : store_(std::move(store)), writer_([this] { writerMain(); }) {}

IndexSink::~IndexSink() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

SinkAnswer IndexSink::RowsFound(int, std::span<const ResultRow>) { return SinkAnswer::Continue(); }

void IndexSink::RunFinished(const RunTotals&) { Flush(); }

SinkAnswer IndexSink::FolderListed(const FolderListing& listing) {
    // A folder the index does not take is told and passed over here: given to the store, its
    // failure would end the writing of every folder after it.
    const std::string folder = WithoutCredentials(listing.folder);
    if (const std::string problem = IndexedFolderProblem(folder); !problem.empty()) {
        ReportIndexRefusal(RefusedFolderText(folder, problem));
        return SinkAnswer::Continue();
    }
    Pending pending{listing, NowSeconds()};
    pending.listing.cancel = nullptr; // the walker's token is not the writer's to read
    {
        std::unique_lock lock(mutex_);
        // A walker that gets ahead of the writer waits for room rather than the queue growing
        // with the tree; a stopped walker waits no more (its folder is queued all the same).
        while (problem_.ok() && store_ && queuedEntries_ >= kMaxQueuedEntries &&
               !IsCancelled(listing.cancel))
            room_.wait_for(lock, std::chrono::milliseconds(50));
        if (!problem_.ok() || !store_) {
            if (stopRunOnFailure_ && !problem_.ok())
                return SinkAnswer::Stop("the file index could not be written: " +
                                        problem_.message());
            return SinkAnswer::Continue();
        }
        queuedEntries_ += pending.listing.entries.size() + 1;
        queue_.push_back(std::move(pending));
    }
    wake_.notify_one();
    return SinkAnswer::Continue();
}

void IndexSink::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

Status IndexSink::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

std::int64_t IndexSink::FoldersWritten() const {
    std::lock_guard lock(mutex_);
    return folders_;
}

std::int64_t IndexSink::FilesWritten() const {
    std::lock_guard lock(mutex_);
    return files_;
}

void IndexSink::writerMain() {
    // Whatever the walkers queued while the last batch was written goes in the next one, up to
    // a bound that keeps a transaction (and what a killed process loses) small.
    std::vector<Pending> batch;
    std::vector<IndexStore::FolderUpdate> updates;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (ending_)
                return;
            continue;
        }
        batch.clear();
        std::size_t entries = 0;
        while (!queue_.empty() && (batch.empty() || entries < kMaxBatchEntries)) {
            entries += queue_.front().listing.entries.size() + 1;
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        queuedEntries_ -= std::min(queuedEntries_, entries);
        room_.notify_all();
        writing_ = true;
        lock.unlock();
        updates.clear();
        for (const Pending& pending : batch)
            updates.push_back({&pending.listing, pending.seenAt});
        std::vector<Status> written =
            store_ ? store_->ReplaceFolders(updates)
                   : std::vector<Status>(batch.size(), Status::Error("The file index is not open"));
        lock.lock();
        writing_ = false;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (written[i]) {
                ++folders_;
                for (const auto& entry : batch[i].listing.entries)
                    files_ += entry.isFolder ? 0 : 1;
            } else if (problem_.ok()) {
                problem_ = std::move(written[i]);
                queue_.clear(); // nothing more is written after a failure
                queuedEntries_ = 0;
                room_.notify_all();
            }
        }
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace ferrisk
