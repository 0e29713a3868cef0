// TNetListThread: network discovery. It walks the network depth-first (providers, domains and
// workgroups, computers) and hands every computer to the coordinator's queue on the main thread.
#pragma once

#include "engine/run/network_enumerator.h"
#include "engine/run/run_thread.h"

#include <memory>

namespace ferrisk {

class TNetListThread : public TRunThread {
public:
    /// Walks what `enumerator` serves; none: discovery finds no computer.
    TNetListThread(RunLink& link, std::unique_ptr<NetworkEnumerator> enumerator);
    ~TNetListThread() override;

    /// Enumerates one level and recurses into domains and networks; false when the discovery
    /// must be abandoned (an enumeration that broke off).
    bool EnumContainer(const NetResource* container);

protected:
    void Execute() override;

private:
    std::unique_ptr<NetworkEnumerator> enumerator_;
};

} // namespace ferrisk
