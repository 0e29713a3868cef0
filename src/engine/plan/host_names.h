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

/// An address range of a configuration's resource list: the addresses a.b.c.first to
/// a.b.c.last.
struct AddressRange {
    std::string prefix; ///< "a.b.c."
    int first = 0;
    int last = 0;
    /// Number of addresses (at most 256).
    int Count() const { return last - first + 1; }
    std::string Address(int n) const { return prefix + std::to_string(n); }
};

/// Why the five parts of a range (three octets, then the first and last value of the fourth)
/// do not make one: not five whole numbers, a value above 255, or a first value above the last.
/// Empty when they make a range.
std::string AddressRangeProblem(const std::vector<std::string>& parts);

/// The range of a stored line "a;b;c;first;last"; nothing when the line is not a valid range,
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
    /// The host's dotted IPv4 address; empty when it could not be found.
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
