// Gathers the network services of a run.
#include "network/run_services.h"

namespace ferrisk {

RunServices MakeRunServices() {
    RunServices services;
    // SMB: services.shareClient and services.networkEnumerator.
    // FTP: services.ftpWorker.
    return services;
}

} // namespace ferrisk
