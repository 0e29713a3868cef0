// Socket addresses of SMB hosts.
#include "network/socket_address.h"

#include "base/ip_literal.h"

#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>

namespace ferrisk {

bool NumericSocketAddress(const std::string& text, SocketAddress& out) {
    out = {};
    auto* in = reinterpret_cast<sockaddr_in*>(&out.storage);
    if (::inet_pton(AF_INET, text.c_str(), &in->sin_addr) == 1) {
        in->sin_family = AF_INET;
        out.length = sizeof(sockaddr_in);
        return true;
    }
    if (!IsIpv6Address(text))
        return false;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&out.storage);
    const std::size_t percent = text.find('%');
    if (::inet_pton(AF_INET6, text.substr(0, percent).c_str(), &in6->sin6_addr) != 1)
        return false;
    if (percent != std::string::npos)
        in6->sin6_scope_id = ::if_nametoindex(text.substr(percent + 1).c_str());
    in6->sin6_family = AF_INET6;
    out.length = sizeof(sockaddr_in6);
    return true;
}

bool ResolvedSocketAddress(const std::string& host, int family, SocketAddress& out) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const bool fits = found->ai_addrlen <= sizeof out.storage;
    if (fits) {
        out = {};
        std::memcpy(&out.storage, found->ai_addr, found->ai_addrlen);
        out.length = found->ai_addrlen;
    }
    ::freeaddrinfo(found);
    return fits;
}

void SetSocketPort(SocketAddress& address, int port) {
    const auto network = htons(static_cast<std::uint16_t>(port));
    if (address.storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&address.storage)->sin6_port = network;
    else
        reinterpret_cast<sockaddr_in*>(&address.storage)->sin_port = network;
}

} // namespace ferrisk
