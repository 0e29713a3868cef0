// IPv6 addresses where a host name is expected: "\\[fd00::11]\share", smb://[fd00::11]/share,
// and the "fd00--11.ipv6-literal.net" form that SMB clients take in a URL's host part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// True when `text` is an IPv6 address ("fd00::11", "::1", "fe80::1%eth0"): what inet_pton
/// takes, with an optional zone of letters, digits, "_", "-" and "." after a "%".
bool IsIpv6Address(std::string_view text);

/// The address of a host part that names an IPv6 address: "[fd00::11]" or
/// "fd00--11.ipv6-literal.net" (any letter case) give "fd00::11"; anything else gives nothing.
/// A bare "fd00::11" is not taken: in a path its colons would be read as a port.
std::optional<std::string> Ipv6OfHost(std::string_view host);

/// The host part of an IPv6 address as paths write it: "fd00::11" gives "[fd00::11]".
std::string BracketedHost(std::string_view address);

/// The name SMB clients resolve to the address without a name service: "fd00::11" gives
/// "fd00--11.ipv6-literal.net", a zone "%eth0" becomes "seth0".
std::string Ipv6LiteralNetName(std::string_view address);

} // namespace ferrisk
