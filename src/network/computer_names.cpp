// Checks of the names and addresses that network discovery hears.
#include "network/computer_names.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>

namespace ferrisk {
namespace {

// True when `text` is well-formed UTF-8 without control characters (C0, DEL, C1).
bool printableUtf8(std::string_view text) {
    // Walks one code point per pass. An ASCII byte is judged alone. A lead byte sets the sequence
    // length and its payload bits, and each continuation byte adds six more bits. Example: "é" is
    // C3 A9, which gives length 2 and code 0x03, then (0x03 << 6) | 0x29 = 0xE9, which passes.
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its continuation bytes are
        // read.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Indexed by length, this gives the smallest code each length may carry. So C0 80 (code 0
        // in two bytes) is refused as overlong, and C2 85 (code 0x85) is refused as a C1 control.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            (code >= 0x80 && code < 0xA0))
            return false; // overlong, out of range, a surrogate, or a C1 control
        i += length;
    }
    return true;
}

// Only spaces and tabs are stripped; a carriage return or line feed stays and is then refused as a
// control character.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> CleanComputerName(std::string_view name) {
    // Trimming comes first, so the length limit and the dot rule judge the trimmed text: "  PC-01
    // " comes back as "PC-01", while "." and ".." fail the end-dot check.
    name = trimmed(name);
    if (name.empty() || name.size() > kMaxComputerNameBytes || !printableUtf8(name))
        return std::nullopt;
    if (name.find_first_of(" \\/:*?\"<>|@%#;,=+[]&'") != std::string_view::npos)
        return std::nullopt;
    if (name.front() == '.' || name.back() == '.')
        return std::nullopt;
    return std::string(name);
}

std::optional<std::string> CleanWorkgroupName(std::string_view name) {
    name = trimmed(name);
    // Unlike a computer name, a workgroup may keep inner blanks and characters such as @, & or =.
    if (name.empty() || name.size() > kMaxWorkgroupNameBytes || !printableUtf8(name))
        return std::nullopt;
    if (name.find_first_of("\\/:*?\"<>|") != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

bool IsIpv4Address(std::string_view text) {
    // Text of INET_ADDRSTRLEN bytes or more cannot be a dotted address, so it is refused before it
    // is copied.
    in_addr parsed{};
    return text.size() < INET_ADDRSTRLEN &&
           ::inet_pton(AF_INET, std::string(text).c_str(), &parsed) == 1;
}

std::optional<std::string> CleanHostAddress(std::string_view address) {
    // The longest text worth parsing is a full IPv6 address, a percent sign and a zone.
    if (address.size() >= INET6_ADDRSTRLEN + IF_NAMESIZE + 1)
        return std::nullopt;
    const std::string text(address);
    char canonical[INET6_ADDRSTRLEN] = {};
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        const std::uint32_t host = ntohl(v4.s_addr);
        if (host == 0 || host == 0xFFFFFFFFu || (host >> 24) == 127 || (host >> 28) == 0xE)
            return std::nullopt; // unspecified, broadcast, loopback, multicast
        ::inet_ntop(AF_INET, &v4, canonical, sizeof canonical);
        return std::string(canonical);
    }
    std::string zone;
    std::string bare = text;
    // "fe80::1%eth0" splits into zone "eth0" and bare "fe80::1". The zone must be short and made
    // only of letters, digits, dot, underscore or dash.
    if (const auto percent = text.find('%'); percent != std::string::npos) {
        zone = text.substr(percent + 1);
        bare = text.substr(0, percent);
        if (zone.empty() || zone.size() >= IF_NAMESIZE ||
            zone.find_first_not_of(
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") !=
                std::string::npos)
            return std::nullopt;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, bare.c_str(), &v6) != 1)
        return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        // "::ffff:127.0.0.1" is the IPv4 address it carries, and is judged as that.
        in_addr embedded{};
        std::memcpy(&embedded, &v6.s6_addr[12], sizeof embedded);
        ::inet_ntop(AF_INET, &embedded, canonical, sizeof canonical);
        return zone.empty() ? CleanHostAddress(canonical) : std::nullopt;
    }
    if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_MULTICAST(&v6))
        return std::nullopt;
    if (!zone.empty() && !IN6_IS_ADDR_LINKLOCAL(&v6))
        return std::nullopt; // a zone belongs to link-local addresses only
    ::inet_ntop(AF_INET6, &v6, canonical, sizeof canonical);
    // inet_ntop gives one spelling per address, so the same address written two ways yields the
    // same text; the zone is appended as it came.
    return std::string(canonical) + (zone.empty() ? "" : "%" + zone);
}

} // namespace ferrisk
