// The CSV table layout: a version line, the column and index definitions between marker lines,
// a header and one line per row. Values are quoted (quotes doubled) except nulls, which are
// written as nothing; texts escape "%" as "%%", CR as "%c", LF as "%n" and NUL as "%0". Every
// line ends with CR LF; header and rows end with one more ",". The reader takes CR LF or LF.
#include "catalogues/catalog_table.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace ferrisk {
namespace {

constexpr const char* kEol = "\r\n";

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

std::string escapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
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
    return out;
}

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
    bool quoted = false;
};

struct CsvRecord {
    std::vector<CsvField> fields;
    int line = 0; // 1-based line where the record starts
};

// Splits the bytes into records of fields; a line end inside quotes belongs to the value.
// `unclosed` (when given) tells whether the bytes end inside a quoted value.
std::vector<CsvRecord> splitRecords(const std::string& bytes, bool* unclosed = nullptr) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    CsvField field;
    bool inQuotes = false, fieldStarted = false;
    int line = 1;
    record.line = 1;
    auto endField = [&] {
        record.fields.push_back(std::move(field));
        field = CsvField{};
        fieldStarted = false;
    };
    auto endRecord = [&] {
        if (fieldStarted || !record.fields.empty())
            endField();
        if (!record.fields.empty())
            records.push_back(std::move(record));
        record = CsvRecord{};
        record.line = line;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                    field.text += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field.text += c;
            }
            continue;
        }
        if (c == '"') {
            inQuotes = true;
            field.quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            ++line;
            endRecord();
        } else {
            field.text += c;
            fieldStarted = true;
        }
    }
    endRecord();
    if (unclosed)
        *unclosed = inQuotes;
    return records;
}

bool isMarker(const CsvRecord& r, std::string_view marker) {
    return !r.fields.empty() && r.fields[0].quoted && r.fields[0].text == marker;
}

std::optional<FieldType> typeByName(std::string_view name) {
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
    std::string copy(text);
    auto records = splitRecords(copy);
    return records.empty() ? std::vector<CsvField>{} : records.front().fields;
}

// A column name the layout can carry: not empty, no "=" (it ends the name in a definition line),
// no quotes and no control characters.
bool usableColumnName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (c == '=' || c == '"' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

Status parseValue(const FieldDef& def, const CsvField& raw, FieldValue& out) {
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
        auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || ptr != t.data() + t.size())
            return Status::Error("\"" + t + "\" is not a whole number");
        out = ConvertFieldValue(def, v);
        return Status::Ok();
    }
    }
}

} // namespace

std::string CatalogTable::encodeCsv() const {
    std::string out;
    out += quote("@@FILE VERSION@@") + "," + quote("251") + kEol;
    out += quote("@@TABLEDEF START@@") + kEol;
    for (const auto& f : fields_) {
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
    for (const auto& index : indexes_) {
        std::string columns;
        for (const auto& c : index.fields)
            columns += (columns.empty() ? "" : ";") + c;
        out += quote(index.name + "=" + quote(columns) + "," + quote(index.name)) + kEol;
    }
    out += quote("@@INDEXDEF END@@") + kEol;
    out += quote("@@TABLEDEF END@@") + kEol;
    for (const auto& f : fields_)
        out += quote(f.name) + ",";
    out += kEol;
    for (const auto& row : rows_) {
        for (std::size_t c = 0; c < fields_.size(); ++c) {
            const FieldValue& v = row[c];
            if (!std::holds_alternative<std::monostate>(v)) {
                std::string text = FieldValueText(fields_[c].type, v);
                if (std::holds_alternative<std::string>(v))
                    text = escapeText(text);
                out += quote(text);
            }
            out += ",";
        }
        out += kEol;
    }
    return out;
}

Status CatalogTable::decodeCsv(const std::string& bytes, const std::vector<FieldDef>& hint) {
    clearFields();
    bool unclosed = false;
    const auto records = splitRecords(bytes, &unclosed);
    // A file cut short (a crash or a full disk while another program wrote it) ends inside a
    // value or a row: it is damaged, and loading its first part would write the damage back.
    if (unclosed)
        return Status::Error("the file ends inside a quoted value (it was cut short)");
    std::size_t r = 0;
    auto lineError = [&](int line, const std::string& what) {
        return Status::Error("line " + std::to_string(line) + ": " + what);
    };
    if (r < records.size() && isMarker(records[r], "@@FILE VERSION@@")) {
        ++r;
        if (r >= records.size() || !isMarker(records[r], "@@TABLEDEF START@@"))
            return lineError(r < records.size() ? records[r].line : 0, "missing table definition");
        ++r;
        for (; r < records.size() && !isMarker(records[r], "@@INDEXDEF START@@"); ++r) {
            const std::string& text = records[r].fields[0].text;
            const auto eq = text.find('=');
            const auto parts = splitDefinition(eq == std::string::npos ? "" : text.substr(eq + 1));
            const auto type = parts.empty() ? std::nullopt : typeByName(parts[0].text);
            if (eq == 0 || eq == std::string::npos || !type ||
                !usableColumnName(std::string_view(text).substr(0, eq)))
                return lineError(records[r].line, "bad column definition");
            if (fieldIndex(text.substr(0, eq)) >= 0)
                return lineError(records[r].line, "column \"" + text.substr(0, eq) +
                                                      "\" is defined twice");
            int size = 0;
            if (parts.size() > 1)
                std::from_chars(parts[1].text.data(), parts[1].text.data() + parts[1].text.size(),
                                size);
            bool required = false, readOnly = false;
            for (std::size_t k = 2; k < parts.size(); ++k) {
                required = required || (!parts[k].quoted && parts[k].text == "REQ");
                readOnly = readOnly || (!parts[k].quoted && parts[k].text == "RO");
            }
            addField(text.substr(0, eq), *type, size, required);
            fields_.back().readOnly = readOnly;
        }
        if (r >= records.size())
            return Status::Error("missing index definitions");
        ++r;
        for (; r < records.size() && !isMarker(records[r], "@@INDEXDEF END@@"); ++r) {
            const std::string& text = records[r].fields[0].text;
            const auto eq = text.find('=');
            const auto parts = splitDefinition(eq == std::string::npos ? "" : text.substr(eq + 1));
            if (eq == 0 || eq == std::string::npos || parts.empty())
                return lineError(records[r].line, "bad index definition");
            IndexDef index{text.substr(0, eq), {}};
            const std::string& columns = parts[0].text;
            std::size_t start = 0;
            for (std::size_t i = 0; i <= columns.size(); ++i)
                if (i == columns.size() || columns[i] == ';') {
                    if (i > start)
                        index.fields.push_back(columns.substr(start, i - start));
                    start = i + 1;
                }
            indexes_.push_back(std::move(index));
        }
        if (r >= records.size())
            return Status::Error("missing end of index definitions");
        ++r;
        if (r >= records.size() || !isMarker(records[r], "@@TABLEDEF END@@"))
            return lineError(r < records.size() ? records[r].line : 0,
                             "missing end of table definition");
        ++r;
    }
    if (r >= records.size())
        return Status::Error("missing header line");

    // Header: the column names, with one empty item after the trailing ",".
    std::vector<CsvField> header = records[r].fields;
    if (!header.empty() && !header.back().quoted && header.back().text.empty())
        header.pop_back();
    const bool defined = !fields_.empty();
    std::vector<int> columnOf;
    std::vector<bool> seen(fields_.size() + header.size(), false);
    for (const auto& h : header) {
        if (!usableColumnName(h.text))
            return lineError(records[r].line, "bad column name \"" + h.text + "\"");
        int col = fieldIndex(h.text);
        if (col >= 0 && seen[static_cast<std::size_t>(col)])
            return lineError(records[r].line, "column \"" + h.text + "\" appears twice");
        if (col < 0 && defined)
            return lineError(records[r].line, "column \"" + h.text + "\" is not defined");
        if (col < 0) {
            // No definitions in the file: take the caller's column of that name, else text.
            FieldDef def{h.text, FieldType::String, 0, false, false};
            for (const auto& known : hint)
                if (known.name.size() == h.text.size() &&
                    std::equal(known.name.begin(), known.name.end(), h.text.begin(),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                    def = known;
            fields_.push_back(def);
            col = static_cast<int>(fields_.size()) - 1;
        }
        seen[static_cast<std::size_t>(col)] = true;
        columnOf.push_back(col);
    }
    ++r;

    open();
    for (; r < records.size(); ++r) {
        std::vector<CsvField> values = records[r].fields;
        // Every row ends with one more "," than it has values: without it the row was cut
        // short (after the "," of its last value, whose empty text would read as null).
        const bool ended = values.size() == header.size() + 1 && !values.back().quoted &&
                           values.back().text.empty();
        if (ended)
            values.pop_back();
        if (values.size() > header.size())
            return lineError(records[r].line, "more values than columns");
        Row row(fields_.size());
        for (std::size_t k = 0; k < values.size(); ++k) {
            const auto col = static_cast<std::size_t>(columnOf[k]);
            if (Status s = parseValue(fields_[col], values[k], row[col]); !s)
                return lineError(records[r].line, "column " + fields_[col].name + ": " + s.message());
        }
        if (!ended && values.size() <= header.size())
            return lineError(records[r].line, r + 1 == records.size()
                                                  ? "the file ends inside a row (it was cut short)"
                                                  : "fewer values than columns");
        rows_.push_back(std::move(row));
    }
    return Status::Ok();
}

} // namespace ferrisk
