// SmbNetworkEnumerator: browse lists through a ferrisk-smb helper.
#include "network/smb_network_enumerator.h"

#include "network/smb_message_reader.h"
#include "network/smb_message_writer.h"
#include "network/smb_names.h"

#include <cstring>

namespace ferrisk {
namespace {

// libsmbclient's entry types for a workgroup and a server; entries of any other type are not
// listed.
constexpr unsigned kSmbcWorkgroup = 1;
constexpr unsigned kSmbcServer = 2;

} // namespace

SmbNetworkEnumerator::SmbNetworkEnumerator(SmbOptions options)
    : helper_(std::move(options), true) {}

Status SmbNetworkEnumerator::Enumerate(const NetResource* container,
                                       std::vector<NetResource>& entries,
                                       const CancelToken* cancel) {
    // entries is cleared first and gets the new list only when the helper's answer is Ok, so a
    // failure leaves it empty.
    entries.clear();
    std::string what = "the network";
    std::string request;
    if (!container) {
        request = SmbMessageWriter(SmbOp::ListWorkgroups).Framed();
    } else if (container->displayType == NetResource::Domain) {
        what = container->remoteName;
        request = SmbMessageWriter(SmbOp::ListServers).Text(container->remoteName).Framed();
    } else {
        return Status::Ok(); // SMB browsing has nothing below a computer's level here
    }
    std::vector<NetResource> listed;
    // Each Entries message adds its readable entries to listed; a malformed payload still gives
    // the entries before the fault, and other kinds of message are ignored.
    const SmbAnswer answer = helper_.Call(request, cancel, [&](SmbOp op, std::string_view payload) {
        if (op != SmbOp::Entries)
            return;
        std::vector<SmbContainerEntry> read;
        ReadContainerEntries(payload, read);
        for (const SmbContainerEntry& entry : read) {
            if (entry.type == kSmbcWorkgroup)
                listed.push_back({NetResource::Domain, entry.name});
            else if (entry.type == kSmbcServer)
                listed.push_back({NetResource::Server, "\\\\" + entry.name});
        }
    });
    if (!answer.Ok()) {
        // A Done carries an errno, which strerror turns into words; other answers bring their own
        // message.
        const std::string reason =
            answer.kind == SmbAnswer::Done ? std::strerror(answer.error) : answer.message;
        return Status::Error("cannot browse " + what + ": " + reason);
    }
    entries = std::move(listed);
    return Status::Ok();
}

} // namespace ferrisk
