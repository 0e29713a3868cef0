// Gathers the network services of a run.
#include "network/run_services.h"

#include "network/search_ftp_thread.h"
#include "network/smb_network_enumerator.h"
#include "network/smb_share_client.h"

namespace ferrisk {

RunServices MakeRunServices() {
    RunServices services;
    // SMB: every worker and the discovery thread get ferrisk-smb helpers of their own.
    services.shareClient = [] { return std::unique_ptr<ShareClient>(new SmbShareClient()); };
    services.networkEnumerator = [] {
        return std::unique_ptr<NetworkEnumerator>(new SmbNetworkEnumerator());
    };
    services.ftpWorker = [](TThreadManager& manager) -> std::unique_ptr<TRunThread> {
        return std::make_unique<TSearchFTPThread>(manager);
    };
    return services;
}

} // namespace ferrisk
