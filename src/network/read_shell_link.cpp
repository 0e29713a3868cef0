// ReadShellLink: symbolic links and desktop entries of Type=Link.
#include "network/read_shell_link.h"

#include "base/hex_digit.h"
#include "network/smb_names.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

// Desktop entries are a few hundred bytes; a file far larger is no link.
constexpr std::uintmax_t kMaxEntryBytes = 64 * 1024;

// Strips spaces, tabs and carriage returns from both ends; a line of nothing else gives an empty
// string, which the caller skips. The carriage return matters for files with CRLF line ends, whose
// getline lines keep it.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The escapes of a desktop entry's string values: \s \n \t \r \\.
std::string unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        // Any other escaped character, a second backslash included, is kept without its backslash:
        // two backslashes give one, and backslash-x gives x.
        default:
            out += value[i];
        }
    }
    return out;
}

std::string percentDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % needs two following characters; "%41" becomes "A", while "%4" at the end or "%zz"
        // are copied as they stand.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigitValue(text[i + 1]);
            const int low = HexDigitValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// A link's URL or path in the forms the program keeps targets in.
std::optional<std::string> targetOf(const std::string& url, std::string& error) {
    // Network forms go to ShareTargetToUnc, whose reason is folded into `error` when it declines
    // the address.
    if (startsWith(url, "smb://") || startsWith(url, "//") || startsWith(url, "\\\\")) {
        std::string reason;
        auto unc = ShareTargetToUnc(url, reason);
        if (!unc)
            error = "the link's address " + url + " is not usable: " + reason;
        return unc;
    }
    if (startsWith(url, "file://")) {
        std::string rest = url.substr(7);
        if (startsWith(rest, "localhost/"))
            rest = rest.substr(9);
        // What is left must begin with a slash; anything else starts with a host name.
        if (!startsWith(rest, "/")) {
            error = "the link's address " + url + " names another computer";
            return std::nullopt;
        }
        return fs::path(percentDecode(rest)).lexically_normal().string();
    }
    if (startsWith(url, "/"))
        return fs::path(url).lexically_normal().string();
    error = "the link points to " + url + ", which is neither a share nor a folder";
    return std::nullopt;
}

std::optional<ShellLink> readDesktopEntry(const fs::path& file, std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // A size that cannot be read or exceeds kMaxEntryBytes rejects the file before it is opened.
    if (ec || size > kMaxEntryBytes) {
        error = file.string() + " is not a link file";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    bool inEntry = false;
    bool sawEntry = false;
    std::string type, url, comment;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        // A section header switches reading on only for [Desktop Entry]; keys under any other
        // section are ignored, and sawEntry stays set once that section has appeared.
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            sawEntry = sawEntry || inEntry;
            continue;
        }
        if (!inEntry)
            continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Localised keys such as Comment[de] are left aside.
        const std::string key = trim(line.substr(0, equals));
        const std::string value = unescape(trim(line.substr(equals + 1)));
        // When a key repeats, its last value wins.
        if (key == "Type")
            type = value;
        else if (key == "URL")
            url = value;
        else if (key == "Comment")
            comment = value;
    }
    // All three conditions must hold; the Comment is optional and may stay empty.
    if (!sawEntry || type != "Link" || url.empty()) {
        error = file.string() + " is not a link file";
        return std::nullopt;
    }
    auto target = targetOf(url, error);
    if (!target)
        return std::nullopt;
    return ShellLink{*target, comment};
}

} // namespace

std::optional<ShellLink> ReadShellLink(const std::string& file, std::string& error) {
    const fs::path path(file);
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is missing still counts as
    // existing and is read rather than rejected.
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    if (fs::is_symlink(status)) {
        fs::path target = fs::read_symlink(path, ec);
        if (ec) {
            error = "cannot read the link " + file + ": " + ec.message();
            return std::nullopt;
        }
        // A relative target is taken from the link's folder: /a/b/lnk pointing to ../c gives
        // /a/b/../c, normalised to /a/c.
        if (target.is_relative())
            target = fs::absolute(path, ec).parent_path() / target;
        return ShellLink{target.lexically_normal().string(), {}};
    }
    // Folders, devices and other files that are not regular are rejected here, before any read.
    if (!fs::is_regular_file(status)) {
        error = file + " is not a link file";
        return std::nullopt;
    }
    return readDesktopEntry(path, error);
}

} // namespace ferrisk
