// TQueueThread: the feeder of a run. While targets wait in the queue it asks the coordinator, on
// the main thread, to start a worker for the front one; it ends when the queue is empty and no
// more targets will come.
#pragma once

#include "engine/run/run_thread.h"

namespace ferrisk {

class TQueueThread : public TRunThread {
public:
    explicit TQueueThread(TThreadManager& manager) : TRunThread(manager, Kind::Queue) {}

protected:
    void Execute() override;
};

} // namespace ferrisk
