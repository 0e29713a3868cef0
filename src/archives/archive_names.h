// Archive names: which files are searched as archives, how the names of their entries are
// cleaned, where an entry lies (ItemLocation: the archive file and, per level, the entry's stored
// name and position) and the names rows of entries show, "<archive>|<entry>"
// ("a.zip|inner.tar|x/y.txt"). A shown name is never read back into a location.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// How an archive is read.
enum class ArchiveKind {
    None,       ///< not an archive
    Zip,        ///< ".zip": random access (central directory)
    SevenZip,   ///< ".7z": random access
    Tar,        ///< ".tar", ".tgz", ".tar.gz", ".tbz2", ".tar.bz2", ".txz", ".tar.xz", ".tzst", ...
    Compressed, ///< one compressed file: ".gz", ".bz2", ".xz", ".zst"
};

/// The kind of the archive named `name` (a file name or a path), by its extension, letter case
/// ignored.
ArchiveKind ArchiveKindOf(std::string_view name);

/// True for the kinds that need random access (ZIP, 7z).
inline bool NeedsRandomAccess(ArchiveKind kind) {
    return kind == ArchiveKind::Zip || kind == ArchiveKind::SevenZip;
}

/// The separator between an archive and its entry in a row name.
inline constexpr char kArchiveSeparator = '|';

/// The name of an entry as stored in an archive, made safe to show and to act on: "/" and "\"
/// both separate parts; empty parts, "." and ".." are dropped (so "../x", "/x" and "a\..\x" name
/// nothing outside the archive); "|" and control characters become "_". Empty when nothing is
/// left, and such an entry is not searched.
std::string CleanEntryPath(std::string_view stored);

/// The last part of a cleaned entry path.
std::string_view EntryBaseName(std::string_view cleaned);

/// The name an entry of the single compressed file `archiveName` gets: its base name without
/// the compression extension ("notes.txt.gz" gives "notes.txt"); "data" when nothing is left.
std::string CompressedEntryName(std::string_view archiveName);

/// One level of the way to an entry: the name the archive stores it under, byte for byte, and
/// its position among the archive's headers (0 for the first header, folders and links counted).
/// The position tells apart entries stored under one name, or under names that clean alike.
struct EntryStep {
    std::string stored;
    std::int64_t position = -1;
    bool operator==(const EntryStep&) const = default;
};

/// What a result row names: the file `file` (a path of its source: local, "\\host\share\..."
/// or "ftp://..."), or, when `entries` is not empty, an entry of the archive `file`: the entry
/// `entries[0]` of it, and of each nested archive the next one (all but the last are archives).
struct ItemLocation {
    std::string file;
    std::vector<EntryStep> entries;
    bool IsEntry() const { return !entries.empty(); }
    bool operator==(const ItemLocation&) const = default;
};

/// The cleaned name that the entry stored as `stored` in the archive named `archiveName` (a
/// path, or the cleaned name of the entry holding it) shows: CleanEntryPath of the stored name,
/// or CompressedEntryName for the one entry of a compressed file.
std::string ShownEntryName(std::string_view archiveName, std::string_view stored);

/// The name a row of `location` shows: the file, then "|" and each entry's shown name.
std::string ShownName(const ItemLocation& location);

/// The file name a copy of the entry gets: the base name of the last entry's shown name (empty
/// for a file).
std::string EntryCopyName(const ItemLocation& location);

} // namespace ferrisk
