// TQueueThread: hands the front of the queue to the coordinator until the queue is done.
#include "engine/run/queue_thread.h"

#include "engine/run/thread_manager.h"

namespace ferrisk {

void TQueueThread::Execute() {
    using namespace std::chrono_literals;
    while (!Terminated()) {
        if (Manager.QueueLength() > 0) {
            const std::size_t before = Manager.QueueLength();
            Manager.GetDispatcher().RunAndWait([this] { Manager.FeedQueue(); });
            // All worker slots busy: wait until a worker ends instead of asking again at once.
            if (Manager.QueueLength() == before)
                Manager.WaitForChange(50ms);
        } else if (Manager.TargetsComplete()) {
            Terminate();
        } else {
            Manager.WaitForChange(50ms);
        }
    }
}

} // namespace ferrisk
