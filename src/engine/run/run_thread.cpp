// TRunThread: thread start, end notification and join.
#include "engine/run/run_thread.h"

#include <unistd.h>

namespace ferrisk {

TRunThread::TRunThread(RunLink& link, Kind kind) : Link(link), kind_(kind) {}

TRunThread::~TRunThread() { Join(); }

void TRunThread::Resume() { thread_ = std::thread([this] { run(); }); }

void TRunThread::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TRunThread::run() {
    threadId_ = static_cast<std::uint64_t>(::gettid());
    Execute();
    endedByStop_ = Terminated();
    // The last thing the thread does: its end is handled on the main thread, which joins it.
    Link.Ended(this);
}

} // namespace ferrisk
