// The CSV table layout: a version line, the column and index definitions between marker lines,
// a header and one line per row. Values are quoted (quotes doubled) except nulls, which are
// written as nothing; texts escape "%" as "%%", CR as "%c", LF as "%n" and NUL as "%0". Every
// line ends with CR LF; header and rows end with one more ",". The reader takes CR LF or LF.
#include "catalogues/csv_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace ferrisk {
namespace {

// Every writer here ends lines with this. The reader also takes a bare LF.
constexpr const char* kEol = "\r\n";

// Doubles each quote and wraps the text, so a"b becomes "a""b". It does not escape "%", CR or LF;
// those escapes belong to AppendCsvLayoutText alone.
std::string quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

// Reverses AppendCsvLayoutText's escapes. A "%" before any other character, or at the very end,
// stays as it is: "50%x" stays "50%x". A pair is used up before the next character is looked at,
// so "%%n" gives "%n".
std::string unescapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == '%' || n == 'c' || n == 'n' || n == '0') {
                out += n == '%' ? '%' : n == 'c' ? '\r' : n == 'n' ? '\n' : '\0';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Written as the fifth item of each column definition. ReadCsvLayout reads only the type, the size
// and the REQ/RO flags, so this width is never read back.
int displayWidth(const FieldDef& f) {
    switch (f.type) {
    case FieldType::String:
        return f.size > 0 ? f.size : 255; // a column without a limit shows like a long one
    case FieldType::SmallInt:
        return 6;
    case FieldType::LargeInt:
        return 15;
    case FieldType::Boolean:
        return 5;
    case FieldType::DateTime:
        return 18;
    default:
        return 10;
    }
}

struct CsvField {
    std::string text;
    // Lets parseValue tell "" (an empty text) from nothing between commas (a null).
    bool quoted = false;
};

struct CsvRecord {
    std::vector<CsvField> fields;
    int line = 0; // 1-based line where the record starts
};

// Reads the bytes one record of fields at a time; a line end inside quotes belongs to the value,
// and lines without any field are passed over.
class RecordReader {
public:
    // Holds a view, so the bytes must outlive the reader. Copying the reader copies its position,
    // which lets ReadCsvLayout look ahead.
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    // The next record, false at the end of the bytes. The record's fields (and their texts'
    // storage) are reused from one record to the next.
    bool next(CsvRecord& record) {
        std::vector<CsvField>& fields = record.fields;
        std::size_t used = 0;
        bool open = false; // a field of this record is being read
        auto startField = [&]() -> CsvField& {
            if (used == fields.size())
                fields.emplace_back();
            CsvField& f = fields[used++];
            // A reused field's text is cleared in place, keeping its capacity for the next record.
            f.text.clear();
            f.quoted = false;
            open = true;
            return f;
        };
        // A quote or plain text that follows part of the same field appends to it. For example,
        // ab"c" reads as one field "abc" marked quoted.
        auto current = [&]() -> CsvField& { return open ? fields[used - 1] : startField(); };
        auto finish = [&] {
            // Drops fields left over from a longer earlier record.
            fields.resize(used);
            return used > 0;
        };
        record.line = line_;
        const char* const data = bytes_.data();
        const std::size_t size = bytes_.size();
        while (pos_ < size) {
            const char c = data[pos_];
            if (c == '"') {
                CsvField& f = current();
                f.quoted = true;
                ++pos_;
                // The quoted text runs to the next quote that is not doubled; line ends in it
                // belong to the value.
                for (;;) {
                    const auto* quote =
                        static_cast<const char*>(std::memchr(data + pos_, '"', size - pos_));
                    const std::size_t end = quote ? static_cast<std::size_t>(quote - data) : size;
                    // Line ends inside a quoted value still count, so later record line numbers
                    // stay right.
                    line_ += static_cast<int>(std::count(data + pos_, data + end, '\n'));
                    f.text.append(data + pos_, end - pos_);
                    // With no closing quote, the rest of the bytes becomes the value. unclosed_
                    // makes ReadCsvLayout report the file as cut short.
                    if (!quote) {
                        pos_ = size;
                        unclosed_ = true;
                        break;
                    }
                    pos_ = end + 1;
                    // A doubled quote stands for one quote inside the value, and the scan goes on.
                    if (pos_ < size && data[pos_] == '"') {
                        f.text += '"';
                        ++pos_;
                        continue;
                    }
                    break;
                }
            } else if (c == ',') {
                // A comma with no field open closes an empty field. So "a,,b" gives a, an empty
                // unquoted field, and b.
                if (!open)
                    startField();
                open = false;
                ++pos_;
            } else if (c == '\n' || c == '\r') {
                ++pos_;
                if (c == '\r' && pos_ < size && data[pos_] == '\n')
                    ++pos_;
                ++line_;
                // This makes "a,b," three fields, the last one empty and unquoted. The
                // trailing-comma check on rows depends on that.
                if (!open && used > 0)
                    startField(); // the empty field after a last ","
                open = false;
                // A line with no field at all is skipped, and the record's start line moves to the
                // next line.
                if (used > 0)
                    return finish();
                record.line = line_;
            } else {
                CsvField& f = current();
                std::size_t end = pos_ + 1;
                // Plain text runs up to the next quote, comma or line end, and is taken in one
                // append.
                while (end < size && data[end] != '"' && data[end] != ',' && data[end] != '\n' &&
                       data[end] != '\r')
                    ++end;
                f.text.append(data + pos_, end - pos_);
                pos_ = end;
            }
        }
        // Bytes that end without a line end get the same trailing-comma rule.
        if (!open && used > 0)
            startField();
        return finish();
    }

    // Whether the bytes ended inside a quoted value.
    bool unclosed() const { return unclosed_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int line_ = 1;
    bool unclosed_ = false;
};

bool sameName(std::string_view a, std::string_view b) {
    // Folds case byte by byte with std::tolower, so the bytes of a multi-byte UTF-8 letter compare
    // exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

int columnNamed(const std::vector<FieldDef>& fields, std::string_view name) {
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameName(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool isMarker(const CsvRecord& r, std::string_view marker) {
    // A marker counts only as the first field and only when quoted; the bare text @@TABLEDEF END@@
    // is not one.
    return !r.fields.empty() && r.fields[0].quoted && r.fields[0].text == marker;
}

std::optional<FieldType> typeByName(std::string_view name) {
    // Tries each type from 0 through Memo by its FieldTypeName first; the other names below come
    // second.
    for (int t = 0; t <= static_cast<int>(FieldType::Memo); ++t)
        if (FieldTypeName(static_cast<FieldType>(t)) == name)
            return static_cast<FieldType>(t);
    // Other names a table writer may use for the same storage.
    if (name == "WideString" || name == "FixedChar")
        return FieldType::String;
    if (name == "Word" || name == "Smallint")
        return FieldType::SmallInt;
    if (name == "WideMemo")
        return FieldType::Memo;
    return std::nullopt;
}

// Splits a definition text (the part after "NAME=") at commas outside double quotes.
std::vector<CsvField> splitDefinition(std::string_view text) {
    // Reuses the record reader, taking only the first record. For
    // 'String,40,"Host","",40,REQ,Data,""' the parts are String, 40, Host (quoted), an empty
    // quoted field, 40, REQ, Data and an empty quoted field.
    RecordReader reader(text);
    CsvRecord record;
    return reader.next(record) ? std::move(record.fields) : std::vector<CsvField>{};
}

// A column name the layout can carry: not empty, no "=" (it ends the name in a definition line),
// no quotes and no control characters.
bool usableColumnName(std::string_view name) {
    // "=" would end the name early in a definition line. A quote or control character would break
    // the header or the definitions when written back.
    if (name.empty())
        return false;
    for (char c : name)
        if (c == '=' || c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

Status parseValue(const FieldDef& def, const CsvField& raw, FieldValue& out) {
    // An unquoted empty field is null for every type. A quoted empty field is "" for String and
    // Memo, and null for every other type through the empty checks below.
    out = std::monostate{};
    if (!raw.quoted && raw.text.empty())
        return Status::Ok();
    const std::string& t = raw.text;
    switch (def.type) {
    case FieldType::String:
    case FieldType::Memo:
        out = ConvertFieldValue(def, unescapeText(t));
        return Status::Ok();
    case FieldType::Boolean:
        // Only these three spellings of each value are taken; "yes" or "1" is an error.
        if (t == "True" || t == "true" || t == "TRUE")
            out = true;
        else if (t == "False" || t == "false" || t == "FALSE")
            out = false;
        else if (!t.empty())
            return Status::Error("\"" + t + "\" is not True or False");
        return Status::Ok();
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        if (t.empty())
            return Status::Ok();
        // Time columns go through ParseTimeHMS; Date and DateTime columns go through
        // ParseDateTimeDMY.
        const auto v = def.type == FieldType::Time ? ParseTimeHMS(t) : ParseDateTimeDMY(t);
        if (!v)
            return Status::Error("\"" + t + "\" is not a valid " +
                                 std::string(FieldTypeName(def.type)).append(" value"));
        out = ConvertFieldValue(def, *v);
        return Status::Ok();
    }
    default: {
        if (t.empty())
            return Status::Ok();
        std::int64_t v = 0;
        // The whole text must be a number: "12 " and "+12" are errors, and so is a value beyond 64
        // bits (ec is then result_out_of_range).
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || ptr != t.data() + t.size())
            return Status::Error("\"" + t + "\" is not a whole number");
        out = ConvertFieldValue(def, v);
        return Status::Ok();
    }
    }
}

} // namespace

std::string CsvLayoutHead(const std::vector<FieldDef>& fields,
                          const std::vector<IndexDef>& indexes) {
    std::string out;
    // ReadCsvLayout checks only this marker, never the "251" after it.
    out += quote("@@FILE VERSION@@") + "," + quote("251") + kEol;
    out += quote("@@TABLEDEF START@@") + kEol;
    for (const auto& f : fields) {
        // The size is written for String columns only; every other type writes 0. The reader
        // likewise keeps a size only for String columns.
        std::string def = f.name + "=" + std::string(FieldTypeName(f.type)) + "," +
                          std::to_string(f.type == FieldType::String ? f.size : 0) + "," +
                          quote(f.name) + "," + quote("") + "," + std::to_string(displayWidth(f));
        if (f.required)
            def += ",REQ";
        if (f.readOnly)
            def += ",RO";
        def += ",Data," + quote("");
        out += quote(def) + kEol;
    }
    out += quote("@@INDEXDEF START@@") + kEol;
    for (const auto& index : indexes) {
        std::string columns;
        for (const auto& c : index.fields)
            columns += (columns.empty() ? "" : ";") + c;
        // The column list is quoted inside the line, and the line is quoted again, so its inner
        // quotes come out doubled.
        out += quote(index.name + "=" + quote(columns) + "," + quote(index.name)) + kEol;
    }
    out += quote("@@INDEXDEF END@@") + kEol;
    out += quote("@@TABLEDEF END@@") + kEol;
    for (const auto& f : fields)
        out += quote(f.name) + ",";
    out += kEol;
    return out;
}

// A text value ends with its comma like every other value. For example, a"b% followed by LF is
// written as "a""b%%%n",.
void AppendCsvLayoutText(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\"\"";
            break;
        case '%':
            out += "%%";
            break;
        case '\r':
            out += "%c";
            break;
        case '\n':
            out += "%n";
            break;
        case '\0':
            out += "%0";
            break;
        default:
            out += c;
        }
    }
    out += "\",";
}

void AppendCsvLayoutValue(std::string& out, FieldType type, const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        AppendCsvLayoutText(out, *s);
    else if (std::holds_alternative<std::monostate>(value))
        out += ',';
    else
        out += quote(FieldValueText(type, value)) + ",";
}

std::string CatalogTable::encodeCsv() const {
    std::string out = CsvLayoutHead(fields_, indexes_);
    for (const auto& row : rows_) {
        // Each column writes its value and a comma. A three-column row ends ",CR LF" and reads
        // back as four fields, the last one empty.
        for (std::size_t c = 0; c < fields_.size(); ++c)
            AppendCsvLayoutValue(out, fields_[c].type, row[c]);
        out += kEol;
    }
    return out;
}

Status ReadCsvLayout(std::string_view bytes, const std::vector<FieldDef>& hint,
                     const CsvLayoutReader& reader) {
    // A file cut short (a crash or a full disk while another program wrote it) ends inside a
    // value or a row: it is damaged, and loading its first part would write the damage back.
    RecordReader records(bytes);
    CsvRecord record;
    bool have = false;
    // Returns false only on an unclosed quote; `have` says whether a record was read.
    auto advance = [&] {
        have = records.next(record);
        return !records.unclosed();
    };
    const Status cutShort =
        Status::Error("the file ends inside a quoted value (it was cut short)");
    auto lineError = [&](const std::string& what) {
        return Status::Error("line " + std::to_string(have ? record.line : 0) + ": " + what);
    };

    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    if (!advance())
        return cutShort;
    // Without a version marker, the first record is the header itself and the file carries no
    // definitions.
    if (have && isMarker(record, "@@FILE VERSION@@")) {
        if (!advance())
            return cutShort;
        if (!have || !isMarker(record, "@@TABLEDEF START@@"))
            return lineError("missing table definition");
        for (;;) {
            if (!advance())
                return cutShort;
            // Bytes that end before the index marker leave `have` false. The test after the loop
            // turns that into "missing index definitions".
            if (!have || isMarker(record, "@@INDEXDEF START@@"))
                break;
            const std::string& text = record.fields[0].text;
            const auto eq = text.find('=');
            const auto parts = splitDefinition(eq == std::string::npos
                                                   ? std::string_view()
                                                   : std::string_view(text).substr(eq + 1));
            const auto type = parts.empty() ? std::nullopt : typeByName(parts[0].text);
            // eq == 0 is a definition with no column name.
            if (eq == 0 || eq == std::string::npos || !type ||
                !usableColumnName(std::string_view(text).substr(0, eq)))
                return lineError("bad column definition");
            if (columnNamed(fields, std::string_view(text).substr(0, eq)) >= 0)
                return lineError("column \"" + text.substr(0, eq) + "\" is defined twice");
            FieldDef def;
            def.name = text.substr(0, eq);
            def.type = *type;
            int size = 0;
            // A size that does not parse leaves 0.
            if (parts.size() > 1)
                std::from_chars(parts[1].text.data(), parts[1].text.data() + parts[1].text.size(),
                                size);
            def.size = *type == FieldType::String ? size : 0;
            for (std::size_t k = 2; k < parts.size(); ++k) {
                // Only unquoted REQ and RO items count, so a column whose quoted display name is
                // "REQ" is not made required.
                def.required = def.required || (!parts[k].quoted && parts[k].text == "REQ");
                def.readOnly = def.readOnly || (!parts[k].quoted && parts[k].text == "RO");
            }
            fields.push_back(std::move(def));
        }
        if (!have)
            return Status::Error("missing index definitions");
        for (;;) {
            if (!advance())
                return cutShort;
            if (!have || isMarker(record, "@@INDEXDEF END@@"))
                break;
            const std::string& text = record.fields[0].text;
            const auto eq = text.find('=');
            const auto parts = splitDefinition(eq == std::string::npos
                                                   ? std::string_view()
                                                   : std::string_view(text).substr(eq + 1));
            if (eq == 0 || eq == std::string::npos || parts.empty())
                return lineError("bad index definition");
            IndexDef index{text.substr(0, eq), {}};
            const std::string& columns = parts[0].text;
            std::size_t start = 0;
            // The loop runs one step past the end so the last piece is taken. "a;;b" gives the
            // columns a and b.
            for (std::size_t i = 0; i <= columns.size(); ++i)
                if (i == columns.size() || columns[i] == ';') {
                    if (i > start)
                        index.fields.push_back(columns.substr(start, i - start));
                    start = i + 1;
                }
            indexes.push_back(std::move(index));
        }
        if (!have)
            return Status::Error("missing end of index definitions");
        if (!advance())
            return cutShort;
        if (!have || !isMarker(record, "@@TABLEDEF END@@"))
            return lineError("missing end of table definition");
        if (!advance())
            return cutShort;
    }
    if (!have)
        return Status::Error("missing header line");

    // Header: the column names, with one empty item after the trailing ",".
    std::vector<CsvField> header = record.fields;
    // Only an unquoted empty last item is dropped; a quoted "" would fail the name check below.
    if (!header.empty() && !header.back().quoted && header.back().text.empty())
        header.pop_back();
    // With definitions in the file, every header name must be one of them. Without, the columns
    // are built from the header, in header order.
    const bool defined = !fields.empty();
    std::vector<int> columnOf;
    // Sized for the defined columns plus one per header item, since each header item adds at most
    // one column.
    std::vector<bool> seen(fields.size() + header.size(), false);
    for (const auto& h : header) {
        if (!usableColumnName(h.text))
            return lineError("bad column name \"" + h.text + "\"");
        int col = columnNamed(fields, h.text);
        // Without definitions, a repeated name finds the column its first occurrence added, so
        // duplicates are caught here too.
        if (col >= 0 && seen[static_cast<std::size_t>(col)])
            return lineError("column \"" + h.text + "\" appears twice");
        if (col < 0 && defined)
            return lineError("column \"" + h.text + "\" is not defined");
        if (col < 0) {
            // No definitions in the file: take the caller's column of that name, else text.
            FieldDef def{h.text, FieldType::String, 0, false, false};
            if (const int known = columnNamed(hint, h.text); known >= 0)
                def = hint[static_cast<std::size_t>(known)];
            fields.push_back(def);
            col = static_cast<int>(fields.size()) - 1;
        }
        seen[static_cast<std::size_t>(col)] = true;
        columnOf.push_back(col);
    }
    // Called once, before any row, with the final columns.
    if (Status s = reader.columns(fields, indexes); !s)
        return s;

    std::vector<FieldValue> row;
    for (;;) {
        if (!advance())
            return cutShort;
        if (!have)
            break;
        std::vector<CsvField>& values = record.fields;
        // Every row ends with one more "," than it has values: without it the row was cut
        // short (after the "," of its last value, whose empty text would read as null).
        const bool ended = values.size() == header.size() + 1 && !values.back().quoted &&
                           values.back().text.empty();
        if (ended)
            values.pop_back();
        // This also catches a row of header-plus-one fields whose last field is not empty.
        if (values.size() > header.size())
            return lineError("more values than columns");
        // Columns that are defined but absent from the header stay null in every row.
        row.assign(fields.size(), FieldValue{});
        for (std::size_t k = 0; k < values.size(); ++k) {
            const auto col = static_cast<std::size_t>(columnOf[k]);
            if (Status s = parseValue(fields[col], values[k], row[col]); !s)
                return lineError("column " + fields[col].name + ": " + s.message());
        }
        // A row without its trailing comma: a copy of the reader looks one record ahead without
        // moving the real one. No further record means the file was cut short; otherwise the row
        // itself is short. A bad value in that row is reported first.
        if (!ended && values.size() <= header.size()) {
            const int line = record.line;
            CsvRecord after;
            RecordReader rest = records;
            const bool last = !rest.next(after);
            return Status::Error("line " + std::to_string(line) + ": " +
                                 (last ? "the file ends inside a row (it was cut short)"
                                       : "fewer values than columns"));
        }
        // The callback may move from `row`; row.assign refills it for the next record.
        if (Status s = reader.row(row); !s)
            return s;
    }
    return Status::Ok();
}

Status CatalogTable::decodeCsv(const std::string& bytes, const std::vector<FieldDef>& hint) {
    // Rows read before a failing line have already been appended to rows_ when ReadCsvLayout
    // returns its error.
    clearFields();
    CsvLayoutReader reader;
    reader.columns = [this](const std::vector<FieldDef>& fields,
                            const std::vector<IndexDef>& indexes) {
        fields_ = fields;
        indexes_ = indexes;
        open();
        return Status::Ok();
    };
    reader.row = [this](std::vector<FieldValue>& row) {
        rows_.push_back(std::move(row));
        return Status::Ok();
    };
    return ReadCsvLayout(bytes, hint, reader);
}

} // namespace ferrisk
