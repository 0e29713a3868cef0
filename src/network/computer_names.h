// Checks of the names and addresses that network discovery hears: every one of them comes from
// an unauthenticated packet on the local network, so each is refused unless it can be used as it
// stands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// The longest computer name taken (a DNS label; NetBIOS names have 15 characters).
constexpr std::size_t kMaxComputerNameBytes = 63;
/// The longest workgroup or domain name taken (a domain may be a DNS name).
constexpr std::size_t kMaxWorkgroupNameBytes = 100;

/// `name` with blanks around it removed, when it can stand in a "\\NAME" target: 1 to 63 bytes
/// of UTF-8, no control characters, no blank, none of \ / : * ? " < > | @ % # ; , = + [ ] & '
/// and
/// no "." at either end (so never "." or ".."). Nothing otherwise.
std::optional<std::string> CleanComputerName(std::string_view name);

/// `name` with blanks around it removed, when it can be shown as a workgroup or domain: 1 to
/// 100 bytes of UTF-8, no control characters and none of \ / : * ? " < > |. Nothing otherwise.
std::optional<std::string> CleanWorkgroupName(std::string_view name);

/// `address` in its canonical text form when it is an IPv4 or IPv6 address that a computer of
/// the network can have: not unspecified, loopback, multicast or the IPv4 broadcast address.
/// An IPv6 link-local address may carry its zone ("fe80::1%eth0"). Nothing otherwise.
std::optional<std::string> CleanHostAddress(std::string_view address);

/// True when `text` is an IPv4 address in dotted form.
bool IsIpv4Address(std::string_view text);

} // namespace ferrisk
