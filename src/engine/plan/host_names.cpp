// Host names and IPv4 addresses of search targets.
#include "engine/plan/host_names.h"

#include "base/ascii_case.h"
#include "base/ip_literal.h"
#include "base/split_list.h"

#include <algorithm>

#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ferrisk {

// Asks getaddrinfo for the IPv4 stream addresses of the name and returns the first entry that
// inet_ntop turns into dotted text. The list is freed once getaddrinfo has given one, even when no
// entry converts; the result is then empty.
std::optional<std::string> ResolveHostAddress(const std::string& name) {
    // An empty name would make getaddrinfo answer with this computer's loopback address.
    if (name.empty()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type, so that each address is listed once and the first one is the first the
    // name service gave.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> address;
    // Entries of another family, or with an address shorter than sockaddr_in, are skipped, so the
    // memcpy below never reads past the address the resolver gave.
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr ||
            ai->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        sockaddr_in in{};
        // Copied into a typed local instead of cast, so sin_addr is read from a real sockaddr_in.
        std::memcpy(&in, ai->ai_addr, sizeof in);
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) != nullptr) {
            address = text;
            break;
        }
    }
    ::freeaddrinfo(found);
    return address;
}

// inet_pton with AF_INET accepts only the four-part dotted decimal form, and getnameinfo then
// names that address. Either failure gives an empty string, which SplitResource reads as "no name
// known" and so shows the address instead.
std::string ResolveHostName(const std::string& address) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address.c_str(), &in.sin_addr) != 1) {
        return {};
    }
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD: an address without a name gives an error instead of the address as text.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr,
                      0, NI_NAMEREQD) != 0) {
        return {};
    }
    return host;
}

bool IsDottedAddress(std::string_view host) {
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        const std::size_t dot = host.find('.', pos);
        const std::string_view part =
            host.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // The three-digit cap keeps value at or below 999, so the sum cannot overflow before the
        // 255 test.
        if (part.empty() || part.size() > 3) {
            return false;
        }
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + (c - '0');
        }
        if (value > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            break;
        }
        pos = dot + 1;
    }
    return parts == 4;
}

ResourceSplit SplitResource(std::string_view target, const HostResolver& resolver) {
    std::string_view s = target;
    if (s.starts_with("\\\\")) {
        s.remove_prefix(2);
    }
    const std::size_t slash = s.find('\\');
    const std::string_view host = s.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : s.substr(slash);

    ResourceSplit split;
    // The host is taken as IPv6 only when Ipv6OfHost gives an address and the host begins with
    // '['.
    if (const auto v6 = Ipv6OfHost(host); v6 && host.starts_with('[')) {
        split.DisplayForm = "\\\\" + std::string(host) + std::string(rest);
        split.Address = *v6;
        return split;
    }
    if (IsDottedAddress(host)) {
        // A resolver without ResolveName counts as knowing no name, so the address itself is
        // shown.
        std::string name = resolver.ResolveName ? resolver.ResolveName(std::string(host)) : "";
        if (name.empty()) {
            name = host;
        }
        split.DisplayForm = "\\\\" + name + std::string(rest);
        split.Address = host;
        return split;
    }
    split.DisplayForm = "\\\\" + std::string(host) + std::string(rest);
    // An empty host, as in "\\" or "\\\share", asks nothing and leaves the address empty.
    if (!host.empty() && resolver.ResolveAddress) {
        split.Address = resolver.ResolveAddress(std::string(host)).value_or(std::string());
    }
    return split;
}

// Returns the first problem found, or empty. Each part is checked for one to three digits before
// stoi runs, so stoi cannot throw here. Example: {"192","168","0","20","10"} passes the per-part
// checks and then fails with "(20) is above the last (10)".
std::string AddressRangeProblem(const std::vector<std::string>& parts) {
    if (parts.size() != 5)
        return "An address range has three octets, then the first and the last value of the "
               "fourth octet.";
    int values[5];
    for (std::size_t i = 0; i < 5; ++i) {
        const std::string& p = parts[i];
        if (p.empty() || p.size() > 3 ||
            !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return "\"" + p + "\" is not a number from 0 to 255.";
        values[i] = std::stoi(p);
        if (values[i] > 255)
            return "\"" + p + "\" is not a number from 0 to 255.";
    }
    if (values[3] > values[4])
        return "The first address of the range (" + std::to_string(values[3]) +
               ") is above the last (" + std::to_string(values[4]) + ").";
    return {};
}

namespace {

// Limits IPv6 ranges only. IPv4 ranges stay within 256 addresses because every value is held to
// 0..255.
constexpr int kMaxRangeAddresses = 256;

// A group of an IPv6 address: one to four hexadecimal digits.
std::optional<int> hexGroup(std::string_view text) {
    // Accepts either letter case and yields at most 0xffff. "00FF" gives 255.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

// Lowercase hexadecimal without leading zeros for a non-negative value. 255 gives "ff" and 0 gives
// "0".
std::string hexText(int value) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % 16]);
        value /= 16;
    } while (value > 0);
    return text;
}

// The IPv6 range of a prefix ending in ":" and the first and last value of the last group.
std::optional<AddressRange> ipv6Range(const std::string& prefix, std::string_view first,
                                      std::string_view last, std::string* problem) {
    // The reason is stored only when the caller asked for one; ParseAddressRange passes null.
    const auto fail = [&](std::string why) -> std::optional<AddressRange> {
        if (problem)
            *problem = std::move(why);
        return std::nullopt;
    };
    const auto from = hexGroup(first);
    const auto to = hexGroup(last);
    if (!from || !to)
        return fail("An IPv6 range ends in a group of one to four hexadecimal digits, then a "
                    "dash and the last value of that group.");
    if (prefix.empty() || prefix.back() != ':' || !IsIpv6Address(prefix + std::string(first)) ||
        !IsIpv6Address(prefix + std::string(last)))
        return fail("\"" + prefix + std::string(first) + "\" is not an IPv6 address.");
    if (*from > *to)
        return fail("The first address of the range (" + prefix + std::string(first) +
                    ") is above the last (" + prefix + std::string(last) + ").");
    // With first "11" and last "110", 0x110 - 0x11 = 255 is allowed and gives 256 addresses. Last
    // "111" gives 256 and is refused.
    if (*to - *from >= kMaxRangeAddresses)
        return fail("An IPv6 range holds at most " + std::to_string(kMaxRangeAddresses) +
                    " addresses.");
    AddressRange range;
    range.prefix = prefix;
    range.first = *from;
    range.last = *to;
    range.ipv6 = true;
    return range;
}

} // namespace

std::string AddressRange::Address(int n) const {
    return prefix + (ipv6 ? hexText(n) : std::to_string(n));
}

std::string AddressRange::Target(int n) const {
    return ipv6 ? "\\\\" + BracketedHost(Address(n)) : "\\\\" + Address(n);
}

bool AddressRange::Contains(std::string_view address) const {
    if (address.size() <= prefix.size() ||
        !EqualsNoCaseAscii(address.substr(0, prefix.size()), prefix))
        return false;
    const std::string_view tail = address.substr(prefix.size());
    std::optional<int> n;
    if (ipv6) {
        n = hexGroup(tail);
    } else if (tail.size() <= 3 &&
               std::all_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        n = std::stoi(std::string(tail));
    }
    return n && *n >= first && *n <= last;
}

// The last dash separates the two ends, and the last colon before it ends the prefix. Without a
// dash or a colon, or with a backslash, the result is empty and problem stays empty, which marks
// text not written as an IPv6 range. Example: "fd00::11-14" gives "fd00::;11;14".
std::string StoredIpv6Range(std::string_view text, std::string& problem) {
    problem.clear();
    const std::size_t dash = text.rfind('-');
    const std::size_t colon = text.substr(0, dash).rfind(':');
    if (dash == std::string_view::npos || colon == std::string_view::npos ||
        text.find('\\') != std::string_view::npos)
        return {};
    const std::string prefix(text.substr(0, colon + 1));
    const std::string_view first = text.substr(colon + 1, dash - colon - 1);
    std::string_view last = text.substr(dash + 1);
    // "fd00::11-fd00::14": the last address must share the prefix of the first.
    if (last.find(':') != std::string_view::npos) {
        const std::size_t lastColon = last.rfind(':');
        // The prefixes are compared byte for byte, so a last end written in a different letter
        // case is refused.
        if (last.substr(0, lastColon + 1) != prefix) {
            problem = "Both ends of an IPv6 range differ in their last group only.";
            return {};
        }
        last.remove_prefix(lastColon + 1);
    }
    if (!ipv6Range(prefix, first, last, &problem))
        return {};
    return prefix + ";" + std::string(first) + ";" + std::string(last);
}

// Three parts with a colon in the first are read as IPv6. Otherwise the five IPv4 parts are
// validated before any stoi runs. The prefix is rebuilt through stoi and to_string, which drops
// leading zeros: "010;001;000;5;9" gives prefix "10.1.0.", first 5 and last 9.
std::optional<AddressRange> ParseAddressRange(std::string_view line) {
    // Blanks around each part are allowed, as the resource list stores them.
    const std::vector<std::string> parts = SplitList(line);
    if (parts.size() == 3 && parts[0].find(':') != std::string::npos)
        return ipv6Range(parts[0], parts[1], parts[2], nullptr);
    if (!AddressRangeProblem(parts).empty())
        return std::nullopt;
    AddressRange range;
    range.prefix = std::to_string(std::stoi(parts[0])) + "." + std::to_string(std::stoi(parts[1])) +
                   "." + std::to_string(std::stoi(parts[2])) + ".";
    range.first = std::stoi(parts[3]);
    range.last = std::stoi(parts[4]);
    return range;
}

} // namespace ferrisk
