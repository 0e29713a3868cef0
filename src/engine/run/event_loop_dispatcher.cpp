// EventLoopDispatcher: a queue of work for the main thread, with blocking hand-overs.
#include "engine/run/event_loop_dispatcher.h"

#include <chrono>

namespace ferrisk {

EventLoopDispatcher::EventLoopDispatcher() : main_(std::this_thread::get_id()) {}

bool EventLoopDispatcher::OnMainThread() const { return std::this_thread::get_id() == main_; }

void EventLoopDispatcher::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void EventLoopDispatcher::RunAndWait(std::function<void()> work) {
    if (OnMainThread()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    Post([&] {
        work();
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

void EventLoopDispatcher::Wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

int EventLoopDispatcher::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queue_);
    }
    for (auto& work : batch)
        work();
    return static_cast<int>(batch.size());
}

void EventLoopDispatcher::WaitUntil(const std::function<bool()>& done) {
    while (!done()) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            // The time-out is a safety net: conditions that change without a Post are rechecked.
            wake_.wait_for(lock, std::chrono::milliseconds(100),
                           [&] { return !queue_.empty() || woken_; });
            woken_ = false;
            if (queue_.empty())
                continue;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

} // namespace ferrisk
