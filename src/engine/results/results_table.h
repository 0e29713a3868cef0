// The results layout: one row per file that passed the matching rules, and the text forms of
// attributes, sizes and times that rows and run totals use. ResultStore keeps the rows.
#pragma once

#include "archives/archive_names.h"
#include "catalogues/catalog_table.h"

#include <cstdint>
#include <string>

namespace ferrisk {

/// Attribute word bits.
enum AttributeBits : std::uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

/// Gives `table` the results layout: ID, Filename, Size, ADate, ATime, Attr, Relevancy and the
/// index "Index1" on ID; the table is opened empty.
void DefineResultsTable(CatalogTable& table);

/// One result as a worker reports it. The Filename is kept whole, however long: a path cut short
/// names another file, which an action would then open, move or delete.
struct ResultRow {
    std::string filename;     ///< full path or "ftp://host/dir/name"
    std::int64_t size = 0;    ///< bytes
    TDateTime lastWrite = 0;  ///< last-write date and time (local)
    std::string attr;         ///< attribute letters (AttrText); empty for FTP files
    std::string relevancy;    ///< "", "--" or "N%"
    /// An entry of an archive: the archive file's path and the way to the entry inside it
    /// (ItemLocation); both empty for a file. `filename` is then only the name the row shows.
    std::string archive;
    std::vector<EntryStep> entries;
};

/// What `row` names: the file `filename`, or the entry `entries` of `archive`.
ItemLocation LocationOf(const ResultRow& row);

/// Attribute letters of an attribute word: "R", "H", "HR", ... "AHRS"; empty for every word
/// with another bit or none.
std::string AttrText(std::uint32_t word);

/// Size text of totals: bytes below 1024, else whole KB, MB or GB, a half rounded to even.
std::string SizeText(std::int64_t bytes);

/// The time of day of a date-time, to whole seconds.
TDateTime TimeOfDay(TDateTime value);

/// A share or local file's date as its row gives it: seconds rounded down to an even number,
/// no milliseconds (file dates have a two-second resolution).
TDateTime TwoSecondResolution(TDateTime value);

} // namespace ferrisk
