// The messages of WS-Discovery (2005/04, as current Windows and wsdd speak it) that discovery
// sends and reads: Probe and Resolve over UDP multicast, and the WS-Transfer Get whose answer
// holds the computer's name and workgroup. Replies come from anyone on the network: they are
// parsed with libxml2, without document types or entities, and refused when oversized.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The largest WS-Discovery message read (a UDP datagram, or the body of a Get's answer).
constexpr std::size_t kMaxWsdMessageBytes = 64 * 1024;
/// The most matches taken from one message.
constexpr std::size_t kMaxWsdMatchesPerMessage = 16;

/// A Probe for devices ("wsdp:Device"), the type that Windows computers and wsdd answer.
std::string WsdProbeMessage(const std::string& messageId);
/// A Resolve of one endpoint, for its transport addresses.
std::string WsdResolveMessage(const std::string& messageId, const std::string& endpoint);
/// The WS-Transfer Get of an endpoint's metadata.
std::string WsdGetMessage(const std::string& messageId, const std::string& endpoint);
/// A fresh message identifier ("urn:uuid:" and a random UUID).
std::string WsdMessageId();

/// One ProbeMatch or ResolveMatch.
struct WsdMatch {
    std::string endpoint;            ///< the endpoint reference's address ("urn:uuid:...")
    bool computer = false;           ///< its types include "pub:Computer"
    std::vector<std::string> xaddrs; ///< transport addresses, as given
};

/// The matches of a ProbeMatches or ResolveMatches message (at most kMaxWsdMatchesPerMessage);
/// empty for anything else, for malformed or oversized XML and for XML with a document type.
/// Endpoints longer than 256 bytes or with control characters are left out.
std::vector<WsdMatch> ParseWsdMatches(std::string_view message);

/// What a computer's metadata says of it.
struct WsdComputerInfo {
    std::string name;      ///< checked with CleanComputerName
    std::string workgroup; ///< its workgroup or domain (checked), empty when not joined
};

/// The "pub:Computer" entry ("NAME/Workgroup:WG", "NAME/Domain:DOM" or "NAME/NotJoined") of a
/// Get's answer; nothing when there is none or its name is not usable.
std::optional<WsdComputerInfo> ParseWsdMetadata(std::string_view message);

/// The transport address of `xaddrs` that may be asked for metadata: an "http://" URL whose
/// host is `sender` itself (the address the answer came from), with at most a port and a path
/// of printable characters. So an answer can never send the Get to another machine. Empty when
/// there is none.
std::string WsdMetadataUrl(const std::vector<std::string>& xaddrs, const std::string& sender);

} // namespace ferrisk
