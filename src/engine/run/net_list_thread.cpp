// TNetListThread: network discovery feeding the coordinator's queue.
#include "engine/run/net_list_thread.h"

namespace ferrisk {

TNetListThread::TNetListThread(RunLink& link, std::unique_ptr<NetworkEnumerator> enumerator)
    : TRunThread(link, Kind::NetList), enumerator_(std::move(enumerator)) {}

TNetListThread::~TNetListThread() = default;

void TNetListThread::Execute() {
    if (enumerator_)
        EnumContainer(nullptr);
}

bool TNetListThread::EnumContainer(const NetResource* container) {
    if (Terminated())
        return true;
    std::vector<NetResource> entries;
    const Status status = enumerator_->Enumerate(container, entries, &Token());
    // A container that cannot be opened gives nothing and is skipped. A level that broke off
    // after giving entries ends the whole discovery once those entries are handed over.
    const bool brokeOff = !status && !entries.empty();
    for (const auto& entry : entries) {
        if (Terminated())
            break;
        if (entry.displayType == NetResource::Domain || entry.displayType == NetResource::Network) {
            if (!EnumContainer(&entry))
                return false;
        } else if (entry.displayType == NetResource::Server && !entry.remoteName.empty()) {
            Link.Discovered(entry.remoteName);
        }
    }
    return !brokeOff;
}

} // namespace ferrisk
