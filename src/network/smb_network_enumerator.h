// SmbNetworkEnumerator: the workgroups of the network and the computers of each workgroup, from
// SMB browsing in a ferrisk-smb helper of its own.
#pragma once

#include "engine/run/network_enumerator.h"
#include "network/smb_helper_process.h"
#include "network/smb_options.h"

namespace ferrisk {

/// One level of the SMB browse lists: the top level holds the workgroups (and domains) that
/// the master browsers know, a workgroup holds its computers as "\\NAME". Browsing speaks NT1,
/// so this enumerator has a helper of its own, apart from the helpers that read files.
class SmbNetworkEnumerator : public NetworkEnumerator {
public:
    explicit SmbNetworkEnumerator(SmbOptions options = {});

    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken* cancel) override;

private:
    SmbHelperProcess helper_;
};

} // namespace ferrisk
