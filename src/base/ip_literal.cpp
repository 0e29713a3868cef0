// IPv6 addresses as host parts.
#include "base/ip_literal.h"

#include "base/ascii_case.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace ferrisk {
namespace {

// Compared without regard to case, and only as a suffix that follows at least one byte of address.
constexpr std::string_view kLiteralNet = ".ipv6-literal.net";

// Only ASCII letters, digits, "_", "-" and "." may appear in a zone.
bool zoneCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c == '-' || c == '.';
}

} // namespace

bool IsIpv6Address(std::string_view text) {
    const std::size_t percent = text.find('%');
    const std::string_view address = text.substr(0, percent);
    // An address of INET6_ADDRSTRLEN bytes or more cannot be IPv6 text, and is refused before
    // parsing.
    if (address.empty() || address.size() >= INET6_ADDRSTRLEN)
        return false;
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        // A zone must have between 1 and 64 allowed characters; "fe80::1%" with nothing after the
        // "%" is refused.
        if (zone.empty() || zone.size() > 64)
            return false;
        for (const char c : zone)
            if (!zoneCharacter(c))
                return false;
    }
    in6_addr parsed{};
    // inet_pton needs a NUL-terminated string, so the view is copied. Only a result of 1 means a
    // valid address.
    return ::inet_pton(AF_INET6, std::string(address).c_str(), &parsed) == 1;
}

std::optional<std::string> Ipv6OfHost(std::string_view host) {
    // "[fd00::11]" gives "fd00::11". Brackets around anything that is not an address give nothing,
    // without trying the suffix form.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string_view inner = host.substr(1, host.size() - 2);
        if (IsIpv6Address(inner))
            return std::string(inner);
        return std::nullopt;
    }
    if (host.size() <= kLiteralNet.size() ||
        !EqualsNoCaseAscii(host.substr(host.size() - kLiteralNet.size()), kLiteralNet))
        return std::nullopt;
    std::string address(host.substr(0, host.size() - kLiteralNet.size()));
    // The zone follows an "s", which is no hexadecimal digit.
    const std::size_t zone = address.find_first_of("sS");
    // Only dashes before the zone become colons. For example, "fe80--1seth0" becomes "fe80::1",
    // then "fe80::1%eth0"; dashes inside the zone are kept.
    for (std::size_t i = 0; i < (zone == std::string::npos ? address.size() : zone); ++i)
        if (address[i] == '-')
            address[i] = ':';
    if (zone != std::string::npos)
        address[zone] = '%';
    // The rebuilt text must still pass the full check, so a name like "abc.ipv6-literal.net" gives
    // nothing.
    if (!IsIpv6Address(address))
        return std::nullopt;
    return address;
}

std::string BracketedHost(std::string_view address) {
    return "[" + std::string(address) + "]";
}

// This is the reverse of the suffix form in Ipv6OfHost: "fe80::1%eth0" gives
// "fe80--1seth0.ipv6-literal.net".
std::string Ipv6LiteralNetName(std::string_view address) {
    std::string name;
    for (const char c : address)
        name.push_back(c == ':' ? '-' : c == '%' ? 's' : c);
    return name + std::string(kLiteralNet);
}

} // namespace ferrisk
