// The messages that ferrisk-smb and its client exchange over their socket: what each request
// carries and how a message is framed on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ferrisk {

/// Kinds of messages. Requests go from the client to the helper; the helper answers each
/// request with zero or more Entries or Data messages and then exactly one Done.
///
/// Every message is framed as a 32-bit little-endian length (of what follows), one kind byte and
/// the payload. Integers in payloads are little-endian; texts are a 32-bit length and the bytes.
enum class SmbOp : std::uint8_t {
    // requests
    SetCredentials = 1,  ///< server, share ("" for all of the server's shares), user, password
    ListShares = 2,      ///< host
    ListWorkgroups = 3,  ///< (nothing)
    ListServers = 4,     ///< workgroup
    ListFolder = 5,      ///< host, share, path below the share ("dir\\sub", "" for its root)
    Open = 6,            ///< host, share, path of the file
    Read = 7,            ///< 32-bit maximum byte count
    Close = 8,           ///< (nothing)
    Unlink = 9,          ///< host, share, path of the file: deletes the file
    SetHostAddress = 10, ///< host name, IPv4 address: where to reach a host whose name the
                         ///< system cannot resolve (learned by network discovery)
    SetTicketCredentials = 11, ///< as SetCredentials, for a resource that signs in with the
                               ///< Kerberos ticket of the user's credential cache; the user,
                               ///< when not empty, is the one the ticket must be for, and the
                               ///< password is used only when there is no valid ticket
    // replies
    Entries = 64, ///< 32-bit count, then that many entries (see below)
    Data = 65,    ///< the bytes read; an empty Data is the end of the file
    Done = 66,    ///< 32-bit errno (0: success), message, 64-bit value (a file's size for Open;
                  ///< for a failure, the milliseconds the helper waited for the host)
};

/// The error of a Done when the host's name resolved to no address: neither the system's
/// resolver nor discovery nor libsmbclient's own NetBIOS look-up knew it. (libsmbclient itself
/// says "connection refused" then, which would send the user looking for a firewall.) Outside
/// the range of errno values.
constexpr std::uint32_t kSmbErrorNameNotResolved = 100000;
/// The error of a Done when a resource is to be signed in to with the domain ticket and the
/// credential cache holds none that can be used (none at all, an expired one, one for another
/// user); the message says which, and that kinit gets one.
constexpr std::uint32_t kSmbErrorNoTicket = 100001;
/// The error of a Done when the server refused a sign-in with the domain ticket; the message
/// names the ticket's user ("ann@EXAMPLE.COM").
constexpr std::uint32_t kSmbErrorTicketRefused = 100002;

/// An entry of ListShares, ListWorkgroups and ListServers: 32-bit libsmbclient type
/// (SMBC_WORKGROUP, SMBC_SERVER, SMBC_FILE_SHARE, ...), name, comment.
/// An entry of ListFolder: name, 16-bit DOS attributes, 64-bit size, 64-bit last-write seconds
/// since 1970 (UTC), 32-bit nanoseconds. The Done of ListFolder carries the folder's own file
/// number (0 when the server gives none).

/// The largest message either side accepts; a longer frame means the stream is broken.
constexpr std::uint32_t kSmbMaxFrame = 64u * 1024u * 1024u;
/// Folder and container entries are sent in messages of at most this many entries, so a huge
/// folder streams instead of arriving in one piece.
constexpr std::uint32_t kSmbEntriesPerMessage = 1000;
/// The largest block one Read returns.
constexpr std::uint32_t kSmbMaxRead = 1024u * 1024u;

/// Takes one complete message off the front of `buffer`. Returns 1 and fills `op` and `payload`
/// when a whole message was there, 0 when more bytes are needed, -1 when the frame is malformed
/// (longer than kSmbMaxFrame or empty).
int TakeSmbFrame(std::string& buffer, SmbOp& op, std::string& payload);

} // namespace ferrisk
