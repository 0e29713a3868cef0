// Gathers the network services of a run.
#include "network/run_services.h"

#include "network/discovery_network_enumerator.h"
#include "network/ftp_walks.h"
#include "network/host_address_book.h"
#include "network/host_probe.h"
#include "network/smb_share_client.h"

namespace ferrisk {

RunServices MakeRunServices() {
    RunServices services;
    // SMB: every worker and the discovery thread get ferrisk-smb helpers of their own. The
    // addresses that discovery learns reach the workers through one book.
    auto addresses = std::make_shared<HostAddressBook>();
    SmbOptions smb;
    smb.addresses = addresses;
    smb.probes = std::make_shared<HostProbeBook>();
    services.shareClient = [smb] { return std::unique_ptr<ShareClient>(new SmbShareClient(smb)); };
    services.networkEnumerator = [smb, addresses] {
        DiscoveryOptions options;
        options.smb = smb;
        return std::unique_ptr<NetworkEnumerator>(
            new DiscoveryNetworkEnumerator(std::move(options), addresses));
    };
    services.knownAddress = [addresses](const std::string& name) { return addresses->Find(name); };
    services.probeHosts = ProbeHostsWith(smb);
    services.ftpWorker = [](RunLink& link, const RunPlan& plan) -> std::unique_ptr<TRunThread> {
        return MakeFtpWorker(link, plan);
    };
    return services;
}

} // namespace ferrisk
