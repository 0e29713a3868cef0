// Archive names: which files are searched as archives, how the names of their entries are
// cleaned, and the row names of entries, "<archive>|<entry>" ("a.zip|inner.tar|x/y.txt").
#pragma once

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

/// A row name taken apart: the archive as a path of its source, then the entry path inside it
/// and inside each nested archive.
struct ArchiveRowName {
    std::string archive;
    std::vector<std::string> entries; ///< at least one; all but the last are archives
};

/// Splits `row` at each "|" that follows an archive's name; nothing when `row` names no entry
/// of an archive (a plain file, whose name may hold "|" of its own). Every entry part is
/// cleaned again, so a crafted row cannot reach outside its archive.
std::optional<ArchiveRowName> SplitArchiveRowName(std::string_view row);

} // namespace ferrisk
