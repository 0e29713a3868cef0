// IndexAnswerRun: the worker thread of an answer from the index and the events it posts.
#include "index/index_answer_run.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace ferrisk {
namespace {

// Batches posted and not yet delivered: the worker waits beyond this many, so a fast answer
// never floods the main thread's queue and the window handles its input between batches.
constexpr int kMaxInFlight = 4;

} // namespace

/// What the worker and the events it posted share with the object that started them. The
/// events hold it too, so they stay safe after the object is gone: `sink` is then null.
struct IndexAnswerRun::Shared {
    CancelToken cancel;
    std::mutex mutex; // guards inFlight
    std::condition_variable delivered;
    int inFlight = 0;
    // Main thread only:
    RunSink* sink = nullptr;
    bool running = false;
};

namespace {

/// The run sink of the worker: every event posted to the main thread, rows with their
/// last-seen times.
class PostingSink : public RunSink {
public:
    PostingSink(Dispatcher& dispatcher, std::shared_ptr<IndexAnswerRun::Shared> shared,
                IndexAnswerRun::LastSeen lastSeen)
        : dispatcher_(dispatcher), shared_(std::move(shared)), lastSeen_(std::move(lastSeen)) {}

    void Seen(std::int64_t seenAt) { seen_.push_back(seenAt); }

    void RunStarted() override {
        post([](RunSink& sink) { sink.RunStarted(); });
    }
    /// The rows reach the window's sink later, on the main thread: when it answers Stop, the
    /// answer is cancelled there.
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override {
        {
            // A batch waits until the main thread has taken most of the earlier ones.
            std::unique_lock lock(shared_->mutex);
            shared_->delivered.wait(lock, [&] {
                return shared_->inFlight < kMaxInFlight || shared_->cancel.IsCancelled();
            });
            ++shared_->inFlight;
        }
        std::vector<ResultRow> batch(rows.begin(), rows.end());
        std::vector<std::int64_t> seen(
            seen_.begin(),
            seen_.begin() + static_cast<std::ptrdiff_t>(std::min(seen_.size(), rows.size())));
        seen_.erase(seen_.begin(), seen_.begin() + static_cast<std::ptrdiff_t>(seen.size()));
        dispatcher_.Post([shared = shared_, lastSeen = lastSeen_, target, batch = std::move(batch),
                          seen = std::move(seen)] {
            if (shared->sink) {
                if (lastSeen)
                    lastSeen(seen);
                if (shared->sink->RowsFound(target, batch).Stops()) {
                    std::lock_guard lock(shared->mutex);
                    shared->cancel.Cancel();
                }
            }
            {
                std::lock_guard lock(shared->mutex);
                --shared->inFlight;
            }
            shared->delivered.notify_all();
        });
        return SinkAnswer::Continue();
    }
    void RunFinished(const RunTotals& totals) override {
        post([totals](RunSink& sink) { sink.RunFinished(totals); });
    }

private:
    void post(std::function<void(RunSink&)> event) {
        dispatcher_.Post([shared = shared_, event = std::move(event)] {
            if (shared->sink)
                event(*shared->sink);
        });
    }

    Dispatcher& dispatcher_;
    std::shared_ptr<IndexAnswerRun::Shared> shared_;
    IndexAnswerRun::LastSeen lastSeen_;
    std::vector<std::int64_t> seen_; // of rows answered and not yet handed on
};

} // namespace

IndexAnswerRun::IndexAnswerRun(Dispatcher& dispatcher, RunSink& sink)
    : dispatcher_(dispatcher), sink_(sink) {}

IndexAnswerRun::~IndexAnswerRun() {
    if (shared_) {
        shared_->sink = nullptr; // events still queued do nothing
        shared_->running = false;
    }
    Stop();
    if (worker_.joinable())
        worker_.join();
}

bool IndexAnswerRun::Running() const {
    return shared_ && shared_->running;
}

void IndexAnswerRun::Stop() {
    if (!shared_)
        return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->cancel.Cancel();
    }
    shared_->delivered.notify_all();
}

void IndexAnswerRun::Start(Opener open, IndexAnswerRequest request, Finished finished,
                           LastSeen lastSeen) {
    if (Running())
        return;
    if (worker_.joinable())
        worker_.join(); // the former answer's thread, which ended after posting its end
    if (shared_)
        shared_->sink = nullptr;
    shared_ = std::make_shared<Shared>();
    shared_->sink = &sink_;
    shared_->running = true;
    worker_ = std::thread([this, shared = shared_, open = std::move(open),
                           request = std::move(request), finished = std::move(finished),
                           lastSeen = std::move(lastSeen)]() mutable {
        IndexAnswerSummary summary;
        std::unique_ptr<IndexStore> store;
        Status status = open(store);
        if (status && store) {
            PostingSink sink(dispatcher_, shared, std::move(lastSeen));
            status =
                AnswerFromIndex(*store, request, sink, summary, &shared->cancel,
                                [&](const ResultRow&, std::int64_t seenAt) { sink.Seen(seenAt); });
        }
        store.reset(); // the database is closed before the answer is told to be over
        const bool stopped = shared->cancel.IsCancelled();
        dispatcher_.Post([shared, finished = std::move(finished), status, summary, stopped] {
            if (!shared->sink)
                return;
            shared->running = false;
            if (finished)
                finished(status, summary, stopped);
        });
    });
}

} // namespace ferrisk
