// The network parts of a search run (SMB shares, network discovery, the FTP worker), gathered
// for the coordinator. The desktop application, the command-line tool and the scheduler all
// start their runs with these.
#pragma once

#include "engine/run/thread_manager.h"

namespace ferrisk {

/// The services of a run on this system: SMB access through ferrisk-smb helper processes,
/// discovery from the browse lists, WS-Discovery and mDNS, and the FTP worker over libcurl.
RunServices MakeRunServices();

} // namespace ferrisk
