// Checks of server-reported names and the split of share paths.
#include "network/smb_names.h"

#include "base/hex_digit.h"
#include "base/ip_literal.h"

namespace ferrisk {
namespace {

// Replaces each "%" and the two hex digits after it with that byte, so "a%20b" gives "a b". A "%"
// with fewer than two digits after it, or with a non-hex one, fails the whole text; any byte, NUL
// included, can come out.
std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        const int high = i + 1 < text.size() ? HexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

// Bytes from 0x80 up pass, so UTF-8 names are kept; only backslash, slash, bytes below 0x20 and
// 0x7f are refused.
bool IsSafeSmbName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

std::string SmbPathParts::Rest() const {
    std::string rest;
    for (const auto& folder : folders) {
        if (!rest.empty())
            rest += '\\';
        rest += folder;
    }
    return rest;
}

// parts is reset first, and every failure returns before it is filled, so a failed split leaves it
// empty. A path "\\HOST\SHARE\" splits into HOST and SHARE; "\\" alone has no components and
// fails.
bool SplitSmbPath(std::string_view path, SmbPathParts& parts) {
    parts = {};
    if (!path.starts_with("\\\\"))
        return false;
    path.remove_prefix(2);
    std::vector<std::string> components;
    while (!path.empty()) {
        const std::size_t end = path.find('\\');
        const std::string_view component = path.substr(0, end);
        if (!component.empty()) {
            if (component == "." || component == "..")
                return false;
            components.emplace_back(component);
        }
        if (end == std::string_view::npos)
            break;
        path.remove_prefix(end + 1);
    }
    // Kept components are never empty, so any path that passes here has a non-empty host.
    if (components.empty())
        return false;
    parts.host = components[0];
    if (components.size() > 1)
        parts.share = components[1];
    // min guards the host-only case, where components.begin() + 2 would pass the end.
    parts.folders.assign(components.begin() + std::min<std::size_t>(2, components.size()),
                         components.end());
    return true;
}

// Every form is first brought to a backslash path and then rebuilt from SplitSmbPath's parts, so
// doubled and trailing separators vanish: "//srv/a//b/" becomes \\srv\a\b.
std::optional<std::string> ShareTargetToUnc(std::string_view target, std::string& error) {
    const std::string shown(target);
    std::string path;
    if (target.starts_with("smb://")) {
        std::string_view rest = target.substr(6);
        const std::string_view authority = rest.substr(0, rest.find('/'));
        // The authority is checked as written, before any percent-decoding.
        if (authority.find('@') != std::string_view::npos) {
            error = "'" + shown + "': a user or password inside the address is not taken";
            return std::nullopt;
        }
        // An IPv6 address is written in brackets; a colon after them would give a port.
        const std::size_t close = authority.starts_with('[') ? authority.find(']') : 0;
        if (close == std::string_view::npos) {
            error = "'" + shown + "': the IPv6 address has no closing bracket";
            return std::nullopt;
        }
        // Without a bracket close is 0, so any colon counts as a port: "srv:445" fails, and
        // "[fd00::11]:445" fails for the colon after the bracket, while "[fd00::11]" passes.
        if (authority.find(':', close) != std::string_view::npos) {
            error = "'" + shown + "': a port inside the address is not taken";
            return std::nullopt;
        }
        // Each component is decoded on its own: an escaped "/" or "\\" must not split one
        // name into two folders.
        path = "\\\\";
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            // substr(0, npos) takes the last component whole; "Share%20A" decodes to "Share A".
            const auto decoded = percentDecode(rest.substr(0, slash));
            if (!decoded) {
                error = "'" + shown + "': a broken %-escape";
                return std::nullopt;
            }
            if (decoded->find_first_of("\\/") != std::string::npos) {
                error = "'" + shown + "': a name holds a path separator";
                return std::nullopt;
            }
            // Each component gets a backslash behind it; SplitSmbPath drops the trailing one.
            path += *decoded + "\\";
            if (slash == std::string_view::npos)
                break;
            rest.remove_prefix(slash + 1);
        }
    } else if (target.starts_with("//")) {
        path = std::string(target);
        for (char& c : path)
            if (c == '/')
                c = '\\';
    } else {
        // Any other text is taken as a backslash path as it stands, so a bare "HOST" fails the
        // split below.
        path = std::string(target);
    }
    SmbPathParts parts;
    if (!SplitSmbPath(path, parts) || parts.host.empty()) {
        error = "'" + shown + "' does not name a computer (\\\\HOST, \\\\HOST\\SHARE\\dir, " +
                "//HOST/SHARE or smb://HOST/SHARE)";
        return std::nullopt;
    }
    // An IPv6 address may be named bare ("fd00::11"): paths and URLs write it in brackets.
    if (IsIpv6Address(parts.host))
        parts.host = BracketedHost(parts.host);
    std::string unc = "\\\\" + parts.host;
    if (!parts.share.empty())
        unc += "\\" + parts.share;
    for (const auto& folder : parts.folders)
        unc += "\\" + folder;
    // The host passes either as an address Ipv6OfHost accepts or as a safe name with no bracket or
    // colon, so a stray "[" or a port cannot pass as part of a name.
    const bool hostNamed =
        Ipv6OfHost(parts.host) ||
        (IsSafeSmbName(parts.host) && parts.host.find_first_of("[]:") == std::string::npos);
    if (!hostNamed || (!parts.share.empty() && !IsSafeSmbName(parts.share))) {
        error = "'" + shown + "': the computer or share name holds characters it cannot have";
        return std::nullopt;
    }
    // Folders are checked for control characters here; SplitSmbPath has already refused "." and
    // "..".
    for (const auto& folder : parts.folders)
        if (!IsSafeSmbName(folder)) {
            error = "'" + shown + "': a folder name holds characters it cannot have";
            return std::nullopt;
        }
    return unc;
}

} // namespace ferrisk
