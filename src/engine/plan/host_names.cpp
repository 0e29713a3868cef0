// Host names and IPv4 addresses of search targets.
#include "engine/plan/host_names.h"

#include "base/split_list.h"

#include <algorithm>

#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ferrisk {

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
    for (const addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addr == nullptr ||
            ai->ai_addrlen < sizeof(sockaddr_in)) {
            continue;
        }
        sockaddr_in in{};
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
    if (IsDottedAddress(host)) {
        std::string name = resolver.ResolveName ? resolver.ResolveName(std::string(host)) : "";
        if (name.empty()) {
            name = host;
        }
        split.DisplayForm = "\\\\" + name + std::string(rest);
        split.Address = host;
        return split;
    }
    split.DisplayForm = "\\\\" + std::string(host) + std::string(rest);
    if (!host.empty() && resolver.ResolveAddress) {
        split.Address = resolver.ResolveAddress(std::string(host)).value_or(std::string());
    }
    return split;
}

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

std::optional<AddressRange> ParseAddressRange(std::string_view line) {
    // Blanks around each part are allowed, as the resource list stores them.
    const std::vector<std::string> parts = SplitList(line);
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
