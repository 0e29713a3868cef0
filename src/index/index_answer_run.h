// IndexAnswerRun: an answer from the file index on a thread of its own, so that opening the
// database, reading a million rows and testing contents never hold the main thread up. The
// answer's events reach its sink on the main thread through the dispatcher, in batches; the
// worker never waits on the main thread (it only posts), so Stop and the destructor end it
// within a moment.
#pragma once

#include "engine/run/dispatcher.h"
#include "index/index_answer.h"

#include <functional>
#include <memory>
#include <thread>

namespace ferrisk {

class IndexAnswerRun {
public:
    /// Opens the store on the worker thread; a failure ends the answer with its status.
    using Opener = std::function<Status(std::unique_ptr<IndexStore>&)>;
    /// The end of an answer, on the main thread, after the sink's RunFinished (none when the
    /// store could not be opened).
    using Finished =
        std::function<void(const Status& status, const IndexAnswerSummary& summary, bool stopped)>;
    /// The last-seen times of the rows of the RowsFound that follows it, on the main thread.
    using LastSeen = std::function<void(const std::vector<std::int64_t>& seen)>;

    /// The events go to `sink` on the main thread of `dispatcher`; both outlive the object.
    IndexAnswerRun(Dispatcher& dispatcher, RunSink& sink);
    /// Stops an answer that still runs and waits for its thread; events not delivered yet are
    /// dropped, and Finished is not called.
    ~IndexAnswerRun();
    IndexAnswerRun(const IndexAnswerRun&) = delete;
    IndexAnswerRun& operator=(const IndexAnswerRun&) = delete;

    /// Starts an answer (main thread, while none runs).
    void Start(Opener open, IndexAnswerRequest request, Finished finished, LastSeen lastSeen = {});
    /// Asks the running answer to end; its Finished still comes (main thread).
    void Stop();
    /// True from Start until Finished has been called (main thread).
    bool Running() const;

    /// What the worker and the events it posted share with the object (index_answer_run.cpp).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    Dispatcher& dispatcher_;
    RunSink& sink_;
    std::thread worker_;
};

} // namespace ferrisk
