// IndexSink: listings queued by the walkers, written by one thread of the sink.
#include "index/index_sink.h"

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

void IndexSink::RowsFound(int, std::span<const ResultRow>) {}

void IndexSink::RunFinished(const RunTotals&) { Flush(); }

void IndexSink::FolderListed(const FolderListing& listing) {
    Pending pending{listing, NowSeconds()};
    {
        std::lock_guard lock(mutex_);
        if (!problem_.ok() || !store_)
            return;
        queue_.push_back(std::move(pending));
    }
    wake_.notify_one();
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
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (queue_.empty()) {
            if (ending_)
                return;
            continue;
        }
        Pending next = std::move(queue_.front());
        queue_.pop_front();
        writing_ = true;
        lock.unlock();
        Status written = store_ ? store_->ReplaceFolder(next.listing, next.seenAt)
                                : Status::Error("The file index is not open");
        std::int64_t files = 0;
        for (const auto& entry : next.listing.entries)
            files += entry.isFolder ? 0 : 1;
        lock.lock();
        writing_ = false;
        if (written) {
            ++folders_;
            files_ += files;
        } else if (problem_.ok()) {
            problem_ = std::move(written);
            queue_.clear(); // nothing more is written after a failure
        }
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace ferrisk
