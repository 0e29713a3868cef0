// Socket addresses of SMB hosts: numeric IPv4 and IPv6 addresses (with a zone) and names the
// system resolves, for the connects that tell whether a host answers.
#pragma once

#include <string>

#include <sys/socket.h>

namespace ferrisk {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

/// The address of "10.0.0.5" or "fd00::11" / "fe80::1%eth0"; false for any other text.
bool NumericSocketAddress(const std::string& text, SocketAddress& out);

/// The first address of `family` (AF_INET, AF_INET6) the system gives `host`; false when it
/// gives none. Blocks while the name service answers.
bool ResolvedSocketAddress(const std::string& host, int family, SocketAddress& out);

/// Sets the port of an IPv4 or IPv6 address.
void SetSocketPort(SocketAddress& address, int port);

} // namespace ferrisk
