// TFTPListItems: turns the lines of an FTP server's detailed folder listing (the UNIX long
// listing form) into entries with type, size, date, name and link target for the FTP walker.
#pragma once

#include "catalogues/date_time.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// What a listing entry is; the values are those of the listing's type byte.
enum class TFTPItemType : std::uint8_t {
    Folder = 0,
    File = 1,
    Link = 2,
};

/// The line forms a listing can be read in. Only the UNIX long listing form is in use.
enum class TFTPListFormat : std::uint8_t {
    Unix = 0,
};

/// One entry of an FTP folder listing.
///
/// The name is kept exactly as the parser derived it from the server's line; a server may send
/// any bytes, so the walker must check it with HasSafeName() before it builds a path from it.
struct TFTPListItem {
    /// Size in bytes; 0 when the line gives none.
    std::int64_t Size = 0;
    /// The number in the second column; 0 when it is not a number.
    std::int32_t LinkCount = 0;
    /// The listing line as received.
    std::string RawLine;
    /// The entry's name (for a link, the part before " -> ").
    std::string FileName;
    /// The entry's date and time in local time (days since 1899-12-30).
    TDateTime ModifiedDate = 0;
    /// For a link, the text after " -> "; empty otherwise.
    std::string LinkTarget;
    /// Folder, file or link; a new entry is a file.
    TFTPItemType ItemType = TFTPItemType::File;

    /// True when `name` can be used as one path component, locally and on the server: not
    /// empty, not "." or "..", and without "/" or a NUL byte. A name that fails this must be
    /// neither walked nor fetched: it would walk the same folder again, climb out of the folder
    /// being walked, or write the temporary copy outside its folder.
    static bool IsSafeEntryName(std::string_view name);

    /// IsSafeEntryName() applied to FileName.
    bool HasSafeName() const { return IsSafeEntryName(FileName); }
};

/// The ordered entries of one FTP folder listing.
class TFTPListItems {
public:
    /// Gives the current local date and time; read once for every line parsed.
    using Clock = std::function<TDateTime()>;

    /// A collection whose year rule for "hh:mm" dates uses the system clock.
    TFTPListItems();
    /// A collection whose year rule for "hh:mm" dates uses `clock` (the system clock when empty).
    explicit TFTPListItems(Clock clock);

    /// Empties the collection and fills it from the listing `lines`, in order. A first line that
    /// begins with "total" (any letter case) and lines of only blanks and tabs are skipped
    /// (IsListingNoise). A line
    /// that cannot be parsed adds no entry; the entries before and after it are kept. Never
    /// throws for any content of the lines. Returns the number of lines that could not be parsed.
    std::size_t ParseListing(const std::vector<std::string>& lines);

    /// Fills `entry` from its RawLine, read as a UNIX long listing line. Returns false, leaving
    /// `entry` unchanged, when the line has fewer than eight fields or an invalid date or time.
    bool ParseUnixLine(TFTPListItem& entry) const;

    /// True for a line of a listing that holds no entry and is not counted as unparsed: a first
    /// line that begins with "total" (any letter case), and a line of only blanks and tabs.
    static bool IsListingNoise(std::string_view line, bool firstLine);

    /// The name of an entry: the rest of `line` after its first `fieldsBefore` fields (the
    /// date column included) and the one blank after them, its line end removed and its blanks
    /// kept as they are.
    static std::string NameFromLine(std::string_view line, std::size_t fieldsBefore);

    /// The fields of a listing line: the line without leading and trailing blanks and control
    /// characters, cut at every blank, empty pieces dropped, each piece trimmed in the same way.
    static std::vector<std::string> SplitFields(std::string_view line);

    /// The line form the listing is read in.
    TFTPListFormat ListFormat() const { return listFormat_; }
    /// Selects the line form the listing is read in.
    void SetListFormat(TFTPListFormat format) { listFormat_ = format; }

    /// Number of entries.
    std::size_t Count() const { return items_.size(); }
    /// The entry at `index`; `index` must be below Count().
    const TFTPListItem& Items(std::size_t index) const { return items_[index]; }
    /// The entry at `index`; `index` must be below Count().
    const TFTPListItem& operator[](std::size_t index) const { return items_[index]; }

    /// Iteration over the entries in listing order.
    std::vector<TFTPListItem>::const_iterator begin() const { return items_.begin(); }
    /// End of the iteration over the entries.
    std::vector<TFTPListItem>::const_iterator end() const { return items_.end(); }

private:
    Clock clock_;
    TFTPListFormat listFormat_ = TFTPListFormat::Unix;
    std::vector<TFTPListItem> items_;
};

} // namespace ferrisk
