// Exports of a results table for people and other programs: CSV with ";" separators, an HTML
// page holding one table, and a real Excel workbook. The desktop application exports the cells
// its grid shows, ferrisk-cli the stored values; both hand over the cell texts as an ExportSheet.
#pragma once

#include "base/status.h"
#include "engine/results/result_store.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// What an export writes, chosen by the file name's extension.
enum class ExportKind {
    None,     ///< any other extension: nothing is written
    Csv,      ///< ".csv"
    Workbook, ///< ".xls" or ".xlsx": an Excel workbook (always the .xlsx format)
    Html,     ///< ".html"
};

/// The kind of export for `path`: its extension compared without regard to letter case.
ExportKind ExportKindOf(std::string_view path);

/// The cells of an export: a header row and the data rows, all as the texts to write.
struct ExportSheet {
    std::vector<std::string> header;
    /// The rows held in memory; not read when `generate` is set.
    std::vector<std::vector<std::string>> rows;
    /// Rows made one at a time from where they are kept, so that a million rows are never held
    /// twice: `generatedRows` rows, whose cells `generate` fills.
    std::size_t generatedRows = 0;
    std::function<void(std::size_t row, std::vector<std::string>& cells)> generate;
    /// Per column: true when its cells that are plain whole numbers go into a workbook as numbers
    /// (the size in bytes). Missing entries mean text.
    std::vector<bool> numeric;

    std::size_t RowCount() const { return generate ? generatedRows : rows.size(); }
    /// The cells of row `r`: from `rows`, or made into `scratch`.
    const std::vector<std::string>& Row(std::size_t r, std::vector<std::string>& scratch) const;
};

/// One CSV cell: every double quote doubled; the cell enclosed in double quotes when it holds a
/// ";", a ",", a double quote, a carriage return or a line feed; an empty cell written as "".
/// A text (not a `number`) that starts with "=", "+", "-", "@", a tab or a carriage return gets
/// an apostrophe in front and is enclosed, so that no spreadsheet reads it as a formula; a text
/// of hyphens only (the relevancy "--") stays as it is.
std::string CsvExportCell(std::string_view text, bool number = false);

/// The CSV export: one line per row (header first), cells separated by ";", lines ended by CR LF.
std::string CsvExportText(const ExportSheet& sheet);
/// Where the CSV and HTML exports go piece by piece; a failure stops the export.
using ExportOutput = std::function<Status(std::string_view)>;
Status WriteCsvExport(const ExportSheet& sheet, const ExportOutput& out);

/// Text with "&", "<", ">", double and single quotes and every character outside ASCII written as
/// character entities. Bytes that are not valid UTF-8 become U+FFFD.
std::string HtmlEscape(std::string_view text);

/// The HTML export: a page in UTF-8 with `title` and one table (a header row, then the rows),
/// without colours.
std::string HtmlExportText(const ExportSheet& sheet, std::string_view title = "Search Results");
Status WriteHtmlExport(const ExportSheet& sheet, std::string_view title, const ExportOutput& out);

/// Writes the workbook of `sheet` to `path`. Every cell is a string or a number, never a formula,
/// whatever its text starts with. Rows beyond one worksheet's limit continue on further sheets.
Status WriteWorkbook(const ExportSheet& sheet, const std::string& path);

/// Writes `sheet` to `path` in the format of its extension, replacing the file through a
/// temporary file so that a failure leaves no half-written export. ExportKind::None writes
/// nothing and succeeds; callers that must tell the difference ask ExportKindOf first.
Status ExportSheetToFile(const ExportSheet& sheet, const std::string& path);

/// The sheet of all kept results for scripts: every column, in stored order, with the size in
/// bytes, the date as YYYY-MM-DD and the time as HH:MM:SS, then for a row that names an entry of
/// an archive the archive's path ("Archive"), the entry's shown names below it joined by "|"
/// ("Entry") and its positions in the same order ("Entry position"), empty for a file. The sheet reads `results` as it is
/// written, so the store must outlive it.
ExportSheet ResultsTableSheet(const ResultStore& results);

/// The one-line form of what a row names, as ferrisk-cli's path output prints it: a file's path;
/// for an entry of an archive the archive's path, then "|" and the entry's shown name for each
/// level. A "|" inside a path is written "\x7C", so a bare "|" always separates an archive from
/// its entry. With `lines`, control characters are written "\xHH" too, so one row is one line.
std::string ResultPathText(const ItemLocation& location, bool lines);

/// `text` with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

} // namespace ferrisk
