// The CSV table layout in pieces, for tables too big to hold as CatalogTable rows (a million
// search results): the head of a file, one value at a time, and a reader that hands over one
// row at a time. CatalogTable reads and writes the layout through the same functions.
#pragma once

#include "catalogues/catalog_table.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The line end of every line of the layout.
inline constexpr std::string_view kCsvLayoutLineEnd = "\r\n";

/// Everything of a file before its rows: the version line, the column and index definitions and
/// the header line, each ended by CR LF.
std::string CsvLayoutHead(const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes);

/// Appends one value of a row and the "," after it: quoted, a text escaped; null as nothing.
void AppendCsvLayoutValue(std::string& out, FieldType type, const FieldValue& value);
/// Appends one text value (a String or Memo column) and the "," after it.
void AppendCsvLayoutText(std::string& out, std::string_view text);

/// What ReadCsvLayout hands over: first the columns (from the file's definitions, or from its
/// header with the types of `hint`), then each row with one value per column, in the columns'
/// order. A failure returned by either stops the reading with that failure.
struct CsvLayoutReader {
    std::function<Status(const std::vector<FieldDef>& fields, const std::vector<IndexDef>& indexes)>
        columns;
    /// The row may be moved from; its size stays the number of columns.
    std::function<Status(std::vector<FieldValue>& row)> row;
};

/// Reads a file of the CSV layout row by row. A file cut short (ending inside a quoted value or
/// a row) fails, as does any malformed line, with the line number in the message.
Status ReadCsvLayout(std::string_view bytes, const std::vector<FieldDef>& hint,
                     const CsvLayoutReader& reader);

} // namespace ferrisk
