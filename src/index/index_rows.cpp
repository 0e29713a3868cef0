// The checks of the index's folder paths and names.
#include "index/index_rows.h"

#include "base/ascii_case.h"
#include "catalogues/search_ftp.h"
#include "engine/run/activity_log.h"

#include <algorithm>
#include <iostream>

namespace ferrisk {
namespace {

// Only the C0 range and DEL count as control characters; bytes 0x80 and above pass, so UTF-8 names
// are never refused here.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

/// A name or path quoted for a message: control characters shown as "\xHH", a long one cut.
std::string Shown(std::string_view text) {
    // A 300-byte path is shown as its first 120 bytes, made log-safe, followed by "... (300
    // bytes)".
    constexpr std::size_t kShown = 120;
    std::string shown = LogSafeText(text.substr(0, kShown));
    if (text.size() > kShown)
        shown += "... (" + std::to_string(text.size()) + " bytes)";
    return shown;
}

/// The separator of a folder path and where its components begin, or 0 when it is no folder
/// path the index knows: local, a share, a server's address.
char SeparatorOf(std::string_view folder, std::size_t& body) {
    // For "\\PC\docs\a\" the separator is '\' and the components begin at 2, after the two leading
    // backslashes.
    if (folder.starts_with("\\\\")) {
        body = 2;
        return '\\';
    }
    if (folder.starts_with("/")) {
        body = 1;
        return '/';
    }
    if (ProtocolOfAddress(folder)) {
        const auto scheme = folder.find("://");
        const auto path = folder.find('/', scheme + 3);
        if (scheme == std::string_view::npos || path == std::string_view::npos ||
            path == scheme + 3)
            return 0;
        body = path + 1;
        return '/';
    }
    return 0;
}

} // namespace

// The whole-string tests come before the component walk. The walk relies on the folder ending in
// its separator, so each find succeeds and the loop stops once start reaches the size.
std::string IndexedFolderProblem(std::string_view folder) {
    if (folder.empty())
        return "it is empty";
    if (folder.size() > kMaxIndexedFolderBytes)
        return "it is longer than " + std::to_string(kMaxIndexedFolderBytes) + " bytes";
    if (folder.find('\0') != std::string_view::npos)
        return "it holds a NUL byte";
    if (std::any_of(folder.begin(), folder.end(), IsControl))
        return "it holds a control character";
    std::size_t body = 0;
    const char separator = SeparatorOf(folder, body);
    if (separator == 0)
        return "it is not an absolute path, a share or a server's address";
    if (folder.back() != separator)
        return "it does not end in its separator";
    // "\\" alone leaves nothing after its prefix, so it names no computer.
    if (separator == '\\' && body == folder.size())
        return "it names no computer";
    // For "/a//b/", body is 1 and the first part is "a". The next part runs from 3 to 3, is empty,
    // and is refused as a doubled separator.
    for (std::size_t start = body; start < folder.size();) {
        const std::size_t end = folder.find(separator, start);
        const std::string_view part = folder.substr(start, end - start);
        if (part.empty())
            return "it holds a doubled separator";
        if (part == "." || part == "..")
            return "it holds a \"" + std::string(part) + "\" component";
        if (separator == '\\' && part.find('/') != std::string_view::npos)
            return "it holds a \"/\" in a share's path";
        start = end + 1;
    }
    return {};
}

// '/' is refused under every separator, but '\' only when the folder's separator is '\', so a
// local name may hold a backslash.
std::string IndexedNameProblem(std::string_view name, char separator) {
    if (name.empty())
        return "it is empty";
    if (name.size() > kMaxIndexedNameBytes)
        return "it is longer than " + std::to_string(kMaxIndexedNameBytes) + " bytes";
    if (name == "." || name == "..")
        return "it is \"" + std::string(name) + "\"";
    if (name.find('/') != std::string_view::npos)
        return "it holds a \"/\"";
    if (separator == '\\' && name.find('\\') != std::string_view::npos)
        return "it holds a \"\\\"";
    if (name.find('\0') != std::string_view::npos)
        return "it holds a NUL byte";
    if (std::any_of(name.begin(), name.end(), IsControl))
        return "it holds a control character";
    return {};
}

// A root the index would not take, such as "/home" without its trailing separator, contains
// nothing. The folder itself is not checked here.
bool FolderWithin(std::string_view folder, std::string_view root) {
    if (root.empty() || folder.size() < root.size() || !IndexedFolderProblem(root).empty())
        return false;
    // Both end in their separator, so a root that begins the folder ends on a component
    // boundary of it: "/home/al/" does not begin "/home/alice/".
    if (!root.starts_with("\\\\"))
        return folder.starts_with(root);
    // The size check above ensures the prefix taken from the folder is as long as the root. Only
    // shares compare without regard to ASCII case.
    return EqualsNoCaseAscii(folder.substr(0, root.size()), root);
}

// The copy is made only when needed: kept is untouched until the first refused entry. It is then
// assigned the entries before that one, and each later accepted entry is appended. For [a, "..",
// b, "x/y"], the result is [a, b] with 2 refused, and the line quotes the ".." problem.
const std::vector<DirEntry>& EntriesTheIndexTakes(const std::string& folder,
                                                  const std::vector<DirEntry>& entries,
                                                  std::vector<DirEntry>& kept) {
    // The separator is the folder's last character, and '/' when the folder is empty.
    const char separator = folder.empty() ? '/' : folder.back();
    std::size_t refused = 0;
    std::string first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string problem = IndexedNameProblem(entries[i].name, separator);
        if (problem.empty()) {
            if (refused)
                kept.push_back(entries[i]);
            continue;
        }
        if (refused++ == 0) {
            kept.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i));
            first = "\"" + Shown(entries[i].name) + "\": " + problem;
        }
    }
    if (refused == 0)
        return entries;
    ReportIndexRefusal("The file index left out " + std::to_string(refused) +
                       (refused == 1 ? " name" : " names") + " of the folder " + Shown(folder) +
                       " that it does not take as a file name (" + first + ").");
    return kept;
}

std::string RefusedFolderText(std::string_view folder, std::string_view problem) {
    return "The file index left out the folder " + Shown(folder) + ": " + std::string(problem) +
           ".";
}

// The line goes to the activity log only when ActivityLog returns one, and always to standard
// error with a "ferrisk: " prefix.
void ReportIndexRefusal(const std::string& line) {
    if (TLogFile* log = ActivityLog())
        log->Write(line);
    // One write: walkers report from their own threads.
    std::cerr << ("ferrisk: " + line + "\n") << std::flush;
}

} // namespace ferrisk
