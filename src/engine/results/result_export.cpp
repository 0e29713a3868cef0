// CSV, HTML and workbook exports of result cells.
#include "engine/results/result_export.h"

#include "catalogues/atomic_file.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk {
namespace {

// Takes the name after the last "/" and returns its last dot and what follows in lower case:
// "/tmp/Out.CSV" gives ".csv". "dir.d/file" gives an empty text, because the dot lies before the
// slash.
std::string lowerExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

/// Decodes one UTF-8 sequence at `i`; returns the code point and moves `i` past it, or returns
/// -1 and moves past one byte when the bytes there are not valid UTF-8.
long decodeUtf8(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // The lead byte's high bits give the sequence length and its payload bits. `minimum` is the
    // smallest code point that length may encode, so an overlong form, such as two bytes for a
    // code point below 0x80, is rejected below.
    int length = 0;
    long cp = 0;
    long minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++i;
        return -1;
    }
    // A sequence cut off by the end of the text is invalid. Only the lead byte is skipped, so the
    // bytes after it are examined again on their own.
    if (i + static_cast<std::size_t>(length) > s.size()) {
        ++i;
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        // Every continuation byte must have the form 10xxxxxx and adds its low six bits to the
        // code point.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, code points above U+10FFFF and UTF-16 surrogates. As elsewhere, only
    // one byte is skipped, so each bad byte gets its own replacement.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

/// A whole number the workbook can hold exactly: 1 to 15 digits, no leading zero.
bool plainWholeNumber(const std::string& text) {
    // Fifteen digits stay below 2^53, so a double holds the value exactly. A leading zero ("007")
    // would be lost as a number, so such a text stays text; "0" alone passes.
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text[0] == '0'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// Writes through a temporary file beside `path` that `write` fills, then renames it over `path`.
template <typename Write> Status replaceFile(const std::string& path, Write&& write) {
    const std::filesystem::path target(path);
    const std::string folder =
        target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system and replaces the target in one step. The leading dot hides it, and mkstemp turns the
    // X's into a unique name.
    std::string temp = folder + "/." + target.filename().string() + ".part-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Status::Error("Cannot write \"" + path + "\": " + std::strerror(errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    // The descriptor is closed first because `write` opens the temporary file by its name. On
    // failure the temporary file is removed and the target is left untouched.
    if (Status s = write(temp); !s) {
        ::unlink(temp.c_str());
        return Status::Error("Cannot write \"" + path + "\": " + s.message());
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved before unlink, which could overwrite it.
        const int error = errno;
        ::unlink(temp.c_str());
        return Status::Error("Cannot write \"" + path + "\": " + std::strerror(error));
    }
    return Status::Ok();
}

Status writeWorkbookFile(const ExportSheet& sheet, const std::string& path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out in order: a million rows need no memory
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    if (!book)
        return Status::Error("the workbook could not be created");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);

    const std::size_t columns = sheet.header.size();
    // Column widths from the header and the first rows, within reason.
    std::vector<double> widths(columns, 8);
    // Widths come from at most the first 2000 rows, counted in bytes, not characters.
    const std::size_t sample = std::min<std::size_t>(sheet.RowCount(), 2000);
    std::vector<std::size_t> longest(columns);
    for (std::size_t c = 0; c < columns; ++c)
        longest[c] = sheet.header[c].size();
    std::vector<std::string> scratch;
    for (std::size_t r = 0; r < sample; ++r) {
        const auto& row = sheet.Row(r, scratch);
        for (std::size_t c = 0; c < columns && c < row.size(); ++c)
            longest[c] = std::max(longest[c], row[c].size());
    }
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = static_cast<double>(std::clamp<std::size_t>(longest[c] + 2, 8, 80));
    const bool anyColumns = columns > 0;
    // LXW_ROW_MAX is the worksheet row limit (1,048,576), so each sheet takes 1,048,575 data rows.
    // Two million rows put 1,048,575 on the first sheet and 951,425 on "Search Results 2".
    const std::size_t perSheet = LXW_ROW_MAX - 1; // one row of each sheet is the header
    std::size_t next = 0;
    int sheetNumber = 0;
    lxw_error error = LXW_NO_ERROR;
    // The do-while makes at least one sheet even with no rows, so an empty result still gets its
    // header row.
    do {
        ++sheetNumber;
        const std::string name =
            sheetNumber == 1 ? "Search Results" : "Search Results " + std::to_string(sheetNumber);
        lxw_worksheet* ws = workbook_add_worksheet(book, name.c_str());
        if (!ws) {
            workbook_close(book);
            return Status::Error("a worksheet could not be added");
        }
        const std::size_t count = std::min(perSheet, sheet.RowCount() - next);
        for (std::size_t c = 0; c < columns; ++c)
            worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 widths[c], nullptr);
        // With no columns, `columns - 1` would wrap around, so freezing and the filter are
        // skipped.
        if (anyColumns) {
            worksheet_freeze_panes(ws, 1, 0);
            // The filter spans the header row 0 down to the last data row `count`.
            worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(count),
                                 static_cast<lxw_col_t>(columns - 1));
        }
        // Each loop stops at the first library error, and the error ends the sheet loop too.
        for (std::size_t c = 0; c < columns && !error; ++c)
            error = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c),
                                           ValidUtf8(sheet.header[c]).c_str(), bold);
        for (std::size_t r = 0; r < count && !error; ++r) {
            const auto& row = sheet.Row(next + r, scratch);
            const auto at = static_cast<lxw_row_t>(r + 1);
            for (std::size_t c = 0; c < columns && c < row.size() && !error; ++c) {
                const std::string& text = row[c];
                const auto col = static_cast<lxw_col_t>(c);
                // An empty text leaves the cell blank rather than writing an empty string.
                if (text.empty())
                    continue;
                // Numbers as numbers, everything else as a string: a text that starts with "="
                // stays a text and is never evaluated.
                if (c < sheet.numeric.size() && sheet.numeric[c] && plainWholeNumber(text))
                    error = worksheet_write_number(ws, at, col, std::strtod(text.c_str(), nullptr),
                                                   nullptr);
                else
                    error = worksheet_write_string(ws, at, col, ValidUtf8(text).c_str(), nullptr);
            }
        }
        next += count;
    } while (next < sheet.RowCount() && !error);
    // The workbook is closed even after an error so that the library frees it. A write error is
    // reported before a close error.
    const lxw_error closed = workbook_close(book);
    if (error)
        return Status::Error(lxw_strerror(error));
    if (closed)
        return Status::Error(lxw_strerror(closed));
    return Status::Ok();
}

} // namespace

// Comparing the extension in lower case makes "REPORT.XLSX" a workbook. ".htm" and any other
// extension give None.
ExportKind ExportKindOf(std::string_view path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".csv")
        return ExportKind::Csv;
    if (ext == ".xls" || ext == ".xlsx")
        return ExportKind::Workbook;
    if (ext == ".html")
        return ExportKind::Html;
    return ExportKind::None;
}

// Each valid sequence is copied byte for byte. Each byte of an invalid one becomes the three-byte
// U+FFFD, so the result can outgrow the reserved size.
std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (decodeUtf8(text, i) < 0)
            out += kReplacement;
        else
            out.append(text.substr(start, i - start));
    }
    return out;
}

std::string CsvExportCell(std::string_view text, bool number) {
    if (text.empty())
        return "\"\"";
    bool enclose = false;
    std::string out;
    out.reserve(text.size() + 3);
    // A spreadsheet evaluates a text cell that starts like a formula, quoted or not: a file
    // named "=cmd|...|.txt" must stay a name. An apostrophe in front keeps it a text.
    // (The relevancy "--" of a large file is no formula and stays as it is.)
    const bool onlyHyphens = text.find_first_not_of('-') == std::string_view::npos;
    // A cell written as a number never gets the apostrophe. "-report.txt" becomes "'-report.txt"
    // enclosed in quotes, while "--" stays bare.
    if (!number && !onlyHyphens &&
        std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        out += '\'';
        enclose = true;
    }
    for (const char c : text) {
        // One extra quote goes in here and the original follows at the shared append below, so a"b
        // is written "a""b".
        if (c == '"') {
            out += '"';
            enclose = true;
        } else if (c == ';' || c == ',' || c == '\r' || c == '\n') {
            // A line break inside a cell would otherwise split its row in two; a comma is the
            // list separator of spreadsheets in many locales.
            enclose = true;
        }
        out += c;
    }
    return enclose ? "\"" + out + "\"" : out;
}

namespace {

// Text is handed on in pieces of at least 1 MiB.
constexpr std::size_t kExportFlush = 1 << 20;

// Hands `text` to `out` once it holds a piece worth writing (or at the end, with `last`).
Status flushExport(std::string& text, const ExportOutput& out, bool last = false) {
    // Before the last call, the text only grows until it reaches the flush size. The last call
    // hands on whatever is left, skips an empty text and clears the text even when the output
    // fails.
    if (!last && text.size() < kExportFlush)
        return Status::Ok();
    Status s = text.empty() ? Status::Ok() : out(text);
    text.clear();
    return s;
}

// Runs `write` with an output that appends every piece to `all` and never fails.
Status collectInto(std::string& all, const std::function<Status(const ExportOutput&)>& write) {
    return write([&](std::string_view piece) {
        all.append(piece);
        return Status::Ok();
    });
}

} // namespace

// A generated row lands in `scratch`, so the reference is only good until the next call with the
// same `scratch`. Each loop below keeps one `scratch` for all its rows.
const std::vector<std::string>& ExportSheet::Row(std::size_t r,
                                                 std::vector<std::string>& scratch) const {
    if (!generate)
        return rows[r];
    generate(r, scratch);
    return scratch;
}

// Every line has exactly as many cells as the header: missing cells are written empty and extra
// ones are left out. Header cells are never numbers, so a header starting with "=" gets the
// apostrophe too.
Status WriteCsvExport(const ExportSheet& sheet, const ExportOutput& out) {
    std::string text;
    auto line = [&](const std::vector<std::string>& cells, bool header) {
        for (std::size_t c = 0; c < sheet.header.size(); ++c) {
            if (c > 0)
                text += ';';
            const std::string& cell = c < cells.size() ? cells[c] : std::string();
            const bool number = !header && c < sheet.numeric.size() && sheet.numeric[c] &&
                                plainWholeNumber(cell);
            text += CsvExportCell(cell, number);
        }
        text += "\r\n";
    };
    line(sheet.header, true);
    std::vector<std::string> scratch;
    for (std::size_t r = 0; r < sheet.RowCount(); ++r) {
        line(sheet.Row(r, scratch), false);
        // Checked after each row, so memory holds at most about one flush size plus one row.
        if (Status s = flushExport(text, out); !s)
            return s;
    }
    return flushExport(text, out, true);
}

std::string CsvExportText(const ExportSheet& sheet) {
    std::string all;
    (void)collectInto(all, [&](const ExportOutput& out) { return WriteCsvExport(sheet, out); });
    return all;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Works by code point, not byte, so a multi-byte character becomes one entity: "é"
        // (U+00E9) gives "&#233;".
        const long cp = decodeUtf8(text, i);
        switch (cp) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // An invalid sequence (-1) and NUL both become the replacement character entity. Other
            // control characters, DEL and every code point above it become decimal entities, so
            // the result is pure ASCII.
            if (cp < 0 || cp == 0)
                out += "&#65533;";
            else if (cp < 0x20 || cp >= 0x7F)
                out += "&#" + std::to_string(cp) + ";";
            else
                out += static_cast<char>(cp);
        }
    }
    return out;
}

Status WriteHtmlExport(const ExportSheet& sheet, std::string_view title, const ExportOutput& out) {
    std::string text = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" +
                       HtmlEscape(title) +
                       "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\">\r\n";
    auto line = [&](const std::vector<std::string>& cells, const char* tag) {
        text += "<tr>";
        for (std::size_t c = 0; c < sheet.header.size(); ++c) {
            text += std::string("<") + tag + ">";
            text += HtmlEscape(c < cells.size() ? cells[c] : std::string());
            text += std::string("</") + tag + ">";
        }
        text += "</tr>\r\n";
    };
    // The header row uses <th> cells and the data rows <td>. Every row has as many cells as the
    // header.
    line(sheet.header, "th");
    std::vector<std::string> scratch;
    for (std::size_t r = 0; r < sheet.RowCount(); ++r) {
        line(sheet.Row(r, scratch), "td");
        if (Status s = flushExport(text, out); !s)
            return s;
    }
    // The closing tags are added before the last flush, so they go out with the final piece.
    text += "</table>\r\n</body>\r\n</html>\r\n";
    return flushExport(text, out, true);
}

std::string HtmlExportText(const ExportSheet& sheet, std::string_view title) {
    std::string all;
    (void)collectInto(all,
                      [&](const ExportOutput& out) { return WriteHtmlExport(sheet, title, out); });
    return all;
}

Status WriteWorkbook(const ExportSheet& sheet, const std::string& path) {
    // The library writes the whole workbook to the temporary name, and only a complete file is
    // renamed over `path`.
    return replaceFile(path,
                       [&](const std::string& temp) { return writeWorkbookFile(sheet, temp); });
}

Status ExportSheetToFile(const ExportSheet& sheet, const std::string& path) {
    switch (ExportKindOf(path)) {
    case ExportKind::Csv:
    case ExportKind::Html: {
        AtomicFileWriter file(path, 0644);
        const ExportOutput out = [&](std::string_view piece) { return file.Write(piece); };
        // The kind is looked up again here to choose between the two text writers sharing this
        // branch.
        const Status s = ExportKindOf(path) == ExportKind::Csv
                             ? WriteCsvExport(sheet, out)
                             : WriteHtmlExport(sheet, "Search Results", out);
        // The file is committed only when the whole export succeeded. Otherwise the writer's error
        // is returned without a commit.
        return s ? file.Commit() : s;
    }
    case ExportKind::Workbook:
        return WriteWorkbook(sheet, path);
    case ExportKind::None:
        break;
    }
    return Status::Ok();
}

ExportSheet ResultsTableSheet(const ResultStore& results) {
    ExportSheet sheet;
    sheet.header = {"Filename",  "Size",    "Date",   "Time",
                    "Attributes", "Relevancy", "Archive", "Entry", "Entry position"};
    sheet.numeric = {false, true, false, false, false, false, false, false, false};
    // The row count is taken once, when the sheet is made: rows the store gains afterwards are not
    // exported.
    sheet.generatedRows = static_cast<std::size_t>(results.Count());
    sheet.generate = [&results](std::size_t r, std::vector<std::string>& cells) {
        const int row = static_cast<int>(r);
        std::string day;
        // A row without a date leaves the "Date" cell empty.
        if (const auto date = results.Date(row)) {
            const DateParts parts = DecodeDate(*date);
            char text[16];
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
            day = text;
        }
        // Columns 6 to 8 (archive, entries, positions) stay empty for a plain file.
        cells = {results.Filename(row), results.Text(row, ResultColumn::Size), day,
                 results.Text(row, ResultColumn::Time), results.Attr(row), results.Relevancy(row),
                 {}, {}, {}};
        if (results.IsEntry(row)) {
            const ItemLocation location = results.Location(row);
            cells[6] = location.file;
            std::string archive = location.file;
            // Each level's shown name is made from the level above's name and the stored name. For
            // an entry two levels deep, "Entry" holds both shown names and "Entry position" both
            // positions, each pair joined by the separator, which goes in only from the second
            // level on.
            for (const EntryStep& step : location.entries) {
                archive = ShownEntryName(archive, step.stored);
                if (!cells[7].empty()) {
                    cells[7] += kArchiveSeparator;
                    cells[8] += kArchiveSeparator;
                }
                cells[7] += archive;
                cells[8] += std::to_string(step.position);
            }
        }
    };
    return sheet;
}

std::string ResultPathText(const ItemLocation& location, bool lines) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    auto append = [&](std::string_view part) {
        for (const char c : part) {
            const auto byte = static_cast<unsigned char>(c);
            // The separator byte inside any part becomes "\x7C". With `lines`, a line feed becomes
            // "\x0A" and DEL "\x7F". Bytes from 0x80 up pass unchanged.
            if (c == kArchiveSeparator || (lines && (byte < 0x20 || byte == 0x7F))) {
                text += "\\x";
                text += kHex[byte >> 4];
                text += kHex[byte & 0x0F];
            } else {
                text += c;
            }
        }
    };
    append(location.file);
    std::string archive = location.file;
    for (const EntryStep& step : location.entries) {
        archive = ShownEntryName(archive, step.stored);
        // One separator goes before each entry level, after the archive's path or the previous
        // entry's name.
        text += kArchiveSeparator;
        append(archive); // a shown name holds no "|"
    }
    return text;
}

} // namespace ferrisk
