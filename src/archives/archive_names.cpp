// Archive names: kinds by extension, cleaned entry names and the names rows of entries show.
#include "archives/archive_names.h"

#include <array>
#include <cctype>

namespace ferrisk {
namespace {

// Only the text side is lowered, so `suffix` must already be lower case: "A.ZIP" matches ".zip",
// but no text matches ".ZIP".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(tail[i])) != suffix[i])
            return false;
    return true;
}

struct Extension {
    std::string_view suffix;
    ArchiveKind kind;
};

// Longer forms first: "x.tar.gz" is a TAR archive, "x.gz" one compressed file.
constexpr std::array kExtensions{
    Extension{".tar.gz", ArchiveKind::Tar},    Extension{".tar.bz2", ArchiveKind::Tar},
    Extension{".tar.xz", ArchiveKind::Tar},    Extension{".tar.zst", ArchiveKind::Tar},
    Extension{".tgz", ArchiveKind::Tar},       Extension{".tbz", ArchiveKind::Tar},
    Extension{".tbz2", ArchiveKind::Tar},      Extension{".txz", ArchiveKind::Tar},
    Extension{".tzst", ArchiveKind::Tar},      Extension{".tar", ArchiveKind::Tar},
    Extension{".zip", ArchiveKind::Zip},       Extension{".7z", ArchiveKind::SevenZip},
    Extension{".gz", ArchiveKind::Compressed}, Extension{".bz2", ArchiveKind::Compressed},
    Extension{".xz", ArchiveKind::Compressed}, Extension{".zst", ArchiveKind::Compressed},
};

// CompressedEntryName strips the first of these that matches, and strips only one: "a.tar.gz"
// loses ".gz" and keeps "a.tar".
constexpr std::array<std::string_view, 4> kCompressedSuffixes{".gz", ".bz2", ".xz", ".zst"};

} // namespace

ArchiveKind ArchiveKindOf(std::string_view name) {
    // The extension belongs to the last part of a path; a name that is only the extension
    // (".zip") is a hidden file, not an archive.
    if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    // The first match wins, so the order of kExtensions decides. "a.tar.gz" meets ".tar.gz" before
    // ".gz" and is Tar. The size test needs at least one character before the extension.
    for (const auto& extension : kExtensions)
        if (name.size() > extension.suffix.size() && endsWithNoCase(name, extension.suffix))
            return extension.kind;
    return ArchiveKind::None;
}

std::string CleanEntryPath(std::string_view stored) {
    std::string cleaned;
    std::size_t start = 0;
    // Using `<=` lets a final empty part be seen, so "a/" and "" end cleanly. Each pass moves
    // `start` past one separator, and the loop ends at size + 1.
    while (start <= stored.size()) {
        std::size_t end = stored.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = stored.size();
        const std::string_view part = stored.substr(start, end - start);
        if (!part.empty() && part != "." && part != "..") {
            if (!cleaned.empty())
                cleaned += '/';
            for (const char c : part) {
                const auto byte = static_cast<unsigned char>(c);
                // Each part is filtered byte by byte, so a "|" in a stored name can never read as
                // the separator between levels in a row name.
                cleaned += (c == kArchiveSeparator || byte < 0x20 || byte == 0x7F) ? '_' : c;
            }
        }
        start = end + 1;
    }
    return cleaned;
}

// Cleaned paths hold only "/" between parts, so searching for "/" alone is enough here.
std::string_view EntryBaseName(std::string_view cleaned) {
    const auto slash = cleaned.rfind('/');
    return slash == std::string_view::npos ? cleaned : cleaned.substr(slash + 1);
}

std::string CompressedEntryName(std::string_view archiveName) {
    if (const auto slash = archiveName.find_last_of("/\\"); slash != std::string_view::npos)
        archiveName.remove_prefix(slash + 1);
    for (const auto suffix : kCompressedSuffixes)
        if (endsWithNoCase(archiveName, suffix)) {
            archiveName.remove_suffix(suffix.size());
            break;
        }
    std::string name = CleanEntryPath(archiveName);
    // Example: "notes.txt.gz" gives "notes.txt", while a bare "x/.gz" leaves nothing after
    // cleaning and gives "data".
    return name.empty() ? std::string("data") : name;
}

// The kind comes from the archive's name, not from the entry's. For a nested level that name is
// the enclosing entry's shown name, so "logs.gz" inside a ZIP gives "logs".
std::string ShownEntryName(std::string_view archiveName, std::string_view stored) {
    if (ArchiveKindOf(archiveName) == ArchiveKind::Compressed)
        return CompressedEntryName(archiveName);
    return CleanEntryPath(stored);
}

std::string ShownName(const ItemLocation& location) {
    std::string shown = location.file;
    std::string archive = location.file;
    // Each level's shown name becomes the archive name of the next. For example, "a.zip" with
    // steps "dir/inner.tar" and "../x.txt" gives "a.zip|dir/inner.tar|x.txt".
    for (const EntryStep& step : location.entries) {
        archive = ShownEntryName(archive, step.stored);
        shown += kArchiveSeparator;
        shown += archive;
    }
    return shown;
}

std::string EntryCopyName(const ItemLocation& location) {
    if (!location.IsEntry())
        return {};
    std::string archive = location.file;
    // The loop follows the same chain as ShownName, so the copy is named after the last shown
    // part, "x.txt" in the example above.
    for (const EntryStep& step : location.entries)
        archive = ShownEntryName(archive, step.stored);
    return std::string(EntryBaseName(archive));
}

} // namespace ferrisk
