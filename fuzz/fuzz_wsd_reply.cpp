// Fuzz target: the WS-Discovery reply readers take any datagram or HTTP body without crashing,
// and what they let through can be used as it stands.
#include "network/computer_list.h"
#include "network/computer_names.h"
#include "network/ws_discovery_messages.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    ferrisk::ComputerList list;
    for (const auto& match : ferrisk::ParseWsdMatches(message)) {
        // A Get goes only back to the sender of the answer, never elsewhere.
        const std::string url = ferrisk::WsdMetadataUrl(match.xaddrs, "10.0.0.7");
        if (!url.empty() && url.rfind("http://10.0.0.7", 0) != 0)
            std::abort();
        (void)ferrisk::WsdResolveMessage("urn:uuid:0", match.endpoint);
    }
    if (const auto info = ferrisk::ParseWsdMetadata(message)) {
        if (!ferrisk::CleanComputerName(info->name))
            std::abort();
        list.Add({info->name, info->workgroup, {"10.0.0.7"}, ferrisk::kSourceWsDiscovery});
    }
    return 0;
}
