// Host names and IPv4 addresses of search targets: look-ups in both directions through the
// system's resolver, and the split of a target such as \\NAME\SHARE\dir into the form shown to
// the user and the host's dotted address.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The first IPv4 address of host `name` as "a.b.c.d"; nothing when the name is empty or has no
/// IPv4 address. Blocks while the name service answers.
std::optional<std::string> ResolveHostAddress(const std::string& name);

/// The name of the host with the dotted IPv4 address `address`; empty when `address` is not a
/// dotted IPv4 address or the name service knows no name for it. Blocks while it answers.
std::string ResolveHostName(const std::string& address);

/// True when `host` is a dotted IPv4 address: exactly three dots between four decimal numbers of
/// one to three digits, each at most 255 ("192.168.0.5"). A host name that happens to hold three
/// dots ("pc.office.example.org") is not one.
bool IsDottedAddress(std::string_view host);

/// An address range of a configuration's resource list: the IPv4 addresses a.b.c.first to
/// a.b.c.last, or the IPv6 addresses whose last group runs from first to last ("fd00::11" to
/// "fd00::14").
struct AddressRange {
    std::string prefix; ///< "a.b.c.", or an IPv6 address up to its last colon ("fd00::")
    int first = 0;
    int last = 0;
    bool ipv6 = false; ///< the last group is written in hexadecimal
    /// Number of addresses (at most 256).
    int Count() const { return last - first + 1; }
    /// The n-th address ("192.168.0.5", "fd00::11").
    std::string Address(int n) const;
    /// The target of that address: "\\192.168.0.5", "\\[fd00::11]".
    std::string Target(int n) const;
    /// True when `address` is one of the range's: the prefix in any letter case, then the last
    /// value (for IPv6 a hexadecimal group, with or without leading zeros).
    bool Contains(std::string_view address) const;
};

/// The range written "a.b.c.first-last" (IPv4) or "fd00::11-14" / "fd00::11-fd00::14" (IPv6:
/// the last group runs, in hexadecimal) as a configuration stores it: "a;b;c;first;last" or
/// "fd00::;11;14". Empty when `text` is written as neither; `problem` tells why a text written
/// as an IPv6 range cannot be one (IPv4 ranges are checked by AddressRangeProblem).
std::string StoredIpv6Range(std::string_view text, std::string& problem);

/// Why the five parts of a range (three octets, then the first and last value of the fourth)
/// do not make one: not five whole numbers, a value above 255, or a first value above the last.
/// Empty when they make a range.
std::string AddressRangeProblem(const std::vector<std::string>& parts);

/// The range of a stored line "a;b;c;first;last" or "prefix;first;last" (IPv6, hexadecimal
/// values); nothing when the line is not a valid range,
/// so that no address such as 127.0.0.300 is ever looked up and no range outgrows 256 addresses.
std::optional<AddressRange> ParseAddressRange(std::string_view line);

/// The two look-ups SplitResource() makes; tests replace them so that no name service is asked.
struct HostResolver {
    /// Name to first dotted IPv4 address, or nothing.
    std::function<std::optional<std::string>(const std::string&)> ResolveAddress =
        ResolveHostAddress;
    /// Dotted address to host name, or empty.
    std::function<std::string(const std::string&)> ResolveName = ResolveHostName;
};

/// What SplitResource() makes of a target.
struct ResourceSplit {
    /// Two backslashes, the host's name (or its address when it has no name) and the rest of the
    /// target: "\\PC1\Docs".
    std::string DisplayForm;
    /// The host's dotted IPv4 address, or the IPv6 address of a host named "[fd00::11]"; empty
    /// when it could not be found.
    std::string Address;
};

/// Splits a target ("\\NAME", "\\NAME\SHARE\dir", "\\a.b.c.d\C$") into its display form and its
/// host's dotted address. The host is the part after the two leading backslashes up to the next
/// backslash; the rest (from that backslash on) is kept as it is.
/// - A dotted address: the display form shows the host's name when the resolver knows one, else
///   the address; the address is the host part itself.
/// - A name: the display form is two backslashes, the host and the rest; the address is the
///   resolver's answer, empty when there is none.
/// An empty host asks the resolver nothing and gives an empty address.
ResourceSplit SplitResource(std::string_view target, const HostResolver& resolver = {});

} // namespace ferrisk
