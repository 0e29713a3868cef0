// CatalogTable: rows, cursor, edit buffer and typed access. The two file formats live in
// table_binary_format.cpp and table_csv_format.cpp; file handling in table_file.cpp.
#include "catalogues/catalog_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace ferrisk {
namespace {

// Compares ASCII letters without regard to case. Every other byte, including those of multi-byte
// UTF-8 characters, must match exactly. Used for field names, the "ID" column and the text "True".
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

bool isIntegerType(FieldType t) {
    return t == FieldType::AutoInc || t == FieldType::SmallInt || t == FieldType::Integer ||
           t == FieldType::LargeInt;
}

bool isDateType(FieldType t) {
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}

// Parses decimal text with from_chars. Anything that fails, such as "abc", " 7", "+7" or a value
// beyond 64 bits, gives 0. Trailing text after digits is ignored, so "12abc" gives 12.
std::int64_t parseInt(std::string_view text) {
    std::int64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() ? v : 0;
}

// Narrows an integer to the range of its column type, as a fixed-width column would store it.
std::int64_t narrow(FieldType type, std::int64_t v) {
    switch (type) {
    case FieldType::SmallInt:
        // The cast keeps the low bits: 40000 becomes -25536 in a SmallInt column, and 3000000000
        // becomes -1294967296 in an Integer one.
        return static_cast<std::int16_t>(v);
    case FieldType::AutoInc:
    case FieldType::Integer:
        return static_cast<std::int32_t>(v);
    default:
        return v;
    }
}

} // namespace

// Text of a value as shown and written. Null gives "", a boolean gives "True" or "False", and a
// double is formatted by the column type, with any non-date column shown as a date and time.
std::string FieldValueText(FieldType type, const FieldValue& v) {
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? "True" : "False";
    if (const auto* d = std::get_if<double>(&v)) {
        switch (type) {
        case FieldType::Date:
            return FormatDateDMY(*d);
        case FieldType::Time:
            return FormatTimeHMS(*d);
        default:
            return FormatDateTimeDMY(*d);
        }
    }
    return {};
}

FieldValue ConvertFieldValue(const FieldDef& def, FieldValue value) {
    // A null value stays null in every column type.
    if (std::holds_alternative<std::monostate>(value))
        return value;
    // Every value is stored in the form of its column's type.
    if (isIntegerType(def.type)) {
        std::int64_t v = 0;
        // Integer columns: true gives 1, a double is truncated toward zero (-2.7 gives -2), an
        // empty text gives null and other text goes through parseInt (so "x" gives 0). The result
        // is narrowed to the column width.
        if (const auto* i = std::get_if<std::int64_t>(&value))
            v = *i;
        else if (const auto* b = std::get_if<bool>(&value))
            v = *b;
        else if (const auto* d = std::get_if<double>(&value))
            v = static_cast<std::int64_t>(std::trunc(*d));
        else if (const auto* s = std::get_if<std::string>(&value)) {
            if (s->empty())
                return std::monostate{};
            v = parseInt(*s);
        }
        return narrow(def.type, v);
    }
    // Boolean columns: a nonzero integer is true, text is true only for "true" in any case, empty
    // text is null, and a double falls through to false.
    if (def.type == FieldType::Boolean) {
        if (const auto* b = std::get_if<bool>(&value))
            return *b;
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return *i != 0;
        if (const auto* s = std::get_if<std::string>(&value))
            return s->empty() ? FieldValue{} : FieldValue{equalsNoCase(*s, "True")};
        return false;
    }
    // Date columns: a Time column parses text as a time, Date and DateTime parse it as a date and
    // time. Text that does not parse becomes null. A boolean matches no branch and is stored as 0.
    if (isDateType(def.type)) {
        double v = 0;
        if (const auto* d = std::get_if<double>(&value))
            v = *d;
        else if (const auto* i = std::get_if<std::int64_t>(&value))
            v = static_cast<double>(*i);
        else if (const auto* s = std::get_if<std::string>(&value)) {
            const auto parsed =
                def.type == FieldType::Time ? ParseTimeHMS(*s) : ParseDateTimeDMY(*s);
            if (!parsed)
                return std::monostate{};
            v = *parsed;
        }
        // A date column keeps the day only, a time column the time of day only.
        if (def.type == FieldType::Date)
            v = DateOf(v);
        else if (def.type == FieldType::Time)
            v = TimeOf(v);
        return v;
    }
    // Every other type, String and Memo, stores text. Integers are written in decimal, booleans as
    // "True"/"False" and doubles in the date-and-time form.
    std::string v;
    if (auto* s = std::get_if<std::string>(&value))
        v = std::move(*s);
    else if (const auto* i = std::get_if<std::int64_t>(&value))
        v = std::to_string(*i);
    else if (const auto* b = std::get_if<bool>(&value))
        v = *b ? "True" : "False";
    else if (const auto* d = std::get_if<double>(&value))
        v = FormatDateTimeDMY(*d);
    // The size limit counts characters, not bytes, and applies only to String columns with a
    // positive size. Memo has no limit.
    if (def.type == FieldType::String && def.size > 0)
        v = Utf8Truncate(v, static_cast<std::size_t>(def.size));
    // An empty text is a null value, as the CSV layout writes it.
    if (v.empty())
        return std::monostate{};
    return v;
}

std::string_view FieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::AutoInc:
        return "AutoInc";
    case FieldType::String:
        return "String";
    case FieldType::SmallInt:
        return "SmallInt";
    case FieldType::Integer:
        return "Integer";
    case FieldType::LargeInt:
        return "LargeInt";
    case FieldType::Boolean:
        return "Boolean";
    case FieldType::Date:
        return "Date";
    case FieldType::Time:
        return "Time";
    case FieldType::DateTime:
        return "DateTime";
    case FieldType::Memo:
        return "Memo";
    }
    // Reached only for a value outside the listed enumerators.
    return "String";
}

// Cuts text to at most `maxChars` characters. Example: "héllo" with 2 takes 'h' (1 byte), then 'é'
// (2 bytes, i becomes 3), then stops and returns the first 3 bytes, "hé".
std::string Utf8Truncate(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0, i = 0;
    while (i < text.size()) {
        if (chars == maxChars)
            return std::string(text.substr(0, i));
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xC0–0xDF two bytes, 0xE0–0xEF three, 0xF0–0xF7 four.
        // Stray continuation bytes and 0xF8 and above count as one.
        std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                          : (lead >> 3) == 0x1E ? 4 : 1;
        // A broken sequence counts its bytes one by one, so no valid character is split.
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        }
        i += len;
        ++chars;
    }
    // Text with no more than `maxChars` characters is returned whole.
    return std::string(text);
}

// --- definition ---------------------------------------------------------------------------------

void CatalogTable::clearFields() {
    // Rows are dropped with the fields, since a row holds one value per field. open_ is cleared so
    // the next append opens the table afresh.
    fields_.clear();
    indexes_.clear();
    rows_.clear();
    open_ = false;
}

void CatalogTable::addField(std::string name, FieldType type, int size, bool required) {
    FieldDef def;
    def.name = std::move(name);
    def.type = type;
    // The size is kept only for String columns, so Utf8Truncate never applies to other types.
    def.size = type == FieldType::String ? size : 0;
    def.required = required;
    fields_.push_back(std::move(def));
}

void CatalogTable::addIndex(std::string name, std::vector<std::string> fields) {
    // In this file the index list is used only by sortedById.
    indexes_.push_back(IndexDef{std::move(name), std::move(fields)});
}

const std::vector<FieldDef>& CatalogTable::fields() const { return fields_; }
const std::vector<IndexDef>& CatalogTable::indexes() const { return indexes_; }

// Linear search ignoring ASCII case. With duplicate names the first one wins, and -1 means no such
// field.
int CatalogTable::fieldIndex(std::string_view name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (equalsNoCase(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

int CatalogTable::requireField(std::string_view name) const {
    const int i = fieldIndex(name);
    // Every named accessor goes through here, so an unknown field name throws rather than reading
    // a wrong column.
    if (i < 0)
        throw std::out_of_range("Field '" + std::string(name) + "' not found");
    return i;
}

void CatalogTable::open() {
    rows_.clear();
    buffer_.clear();
    state_ = State::Browse;
    current_ = -1;
    eof_ = true;
    // open starts ID counting again. The first ID append issues is 0 unless noteId or noteIssuedId
    // raises lastId_. close, by contrast, keeps lastId_.
    lastId_ = -1;
    open_ = true;
}

void CatalogTable::close() {
    rows_.clear();
    buffer_.clear();
    state_ = State::Browse;
    current_ = -1;
    eof_ = true;
    open_ = false;
}

bool CatalogTable::isOpen() const { return open_; }

void CatalogTable::setFileName(std::string path) { fileName_ = std::move(path); }
const std::string& CatalogTable::fileName() const { return fileName_; }
void CatalogTable::setFormat(StreamFormat format) { format_ = format; }
StreamFormat CatalogTable::format() const { return format_; }
void CatalogTable::setFileMode(mode_t mode) { fileMode_ = mode; }

// True only when some index has exactly one field, named "ID" in any case, and the table has an ID
// column.
bool CatalogTable::sortedById() const {
    for (const auto& index : indexes_)
        if (index.fields.size() == 1 && equalsNoCase(index.fields[0], "ID"))
            return fieldIndex("ID") >= 0;
    return false;
}

void CatalogTable::sortRows() {
    if (!sortedById())
        return;
    const int id = fieldIndex("ID");
    // stable_sort keeps rows with equal IDs in their order. A null or non-integer ID sorts before
    // every integer one.
    std::stable_sort(rows_.begin(), rows_.end(), [id](const Row& a, const Row& b) {
        const auto* x = std::get_if<std::int64_t>(&a[static_cast<std::size_t>(id)]);
        const auto* y = std::get_if<std::int64_t>(&b[static_cast<std::size_t>(id)]);
        if (!x || !y)
            return !x && y; // rows without an ID come first
        return *x < *y;
    });
}

// Only raises lastId_. A row whose ID is null or not an integer leaves it as it is.
void CatalogTable::noteId(const Row& row) {
    const int id = fieldIndex("ID");
    if (id < 0)
        return;
    if (const auto* v = std::get_if<std::int64_t>(&row[static_cast<std::size_t>(id)]))
        lastId_ = std::max(lastId_, *v);
}

// --- rows and cursor ----------------------------------------------------------------------------

int CatalogTable::recordCount() const { return static_cast<int>(rows_.size()); }

void CatalogTable::first() {
    // Every cursor move first posts a pending edit or insert, so moving never loses values that
    // were set.
    if (state_ != State::Browse)
        post();
    current_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
}

void CatalogTable::next() {
    if (state_ != State::Browse)
        post();
    // At the last row next sets eof_ but leaves current_ on that row.
    if (current_ + 1 < recordCount())
        ++current_;
    else
        eof_ = true;
}

// Also true when there is no current row, such as after open or on an empty table.
bool CatalogTable::eof() const { return eof_ || current_ < 0; }

// Record numbers start at 1. Out-of-range numbers return false and leave the cursor and any
// pending edit as they are.
bool CatalogTable::goToRecNo(int n) {
    if (n < 1 || n > recordCount())
        return false;
    if (state_ != State::Browse)
        post();
    current_ = n - 1;
    eof_ = false;
    return true;
}

int CatalogTable::recNo() const { return current_ < 0 ? 0 : current_ + 1; }

// Compares the shown text from textAt exactly and with case, so a date matches only in its
// day-month-year form. The first matching row wins.
bool CatalogTable::locate(std::string_view field, std::string_view text) {
    const auto col = static_cast<std::size_t>(requireField(field));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        if (textAt(static_cast<int>(r), static_cast<int>(col)) == text) {
            if (state_ != State::Browse)
                post();
            current_ = static_cast<int>(r);
            eof_ = false;
            return true;
        }
    }
    return false;
}

bool CatalogTable::locate(std::string_view field, std::int64_t value) {
    const auto col = static_cast<std::size_t>(requireField(field));
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        // Only stored integers match; null, text or double values never do.
        const auto* v = std::get_if<std::int64_t>(&rows_[r][col]);
        if (v && *v == value) {
            if (state_ != State::Browse)
                post();
            current_ = static_cast<int>(r);
            eof_ = false;
            return true;
        }
    }
    return false;
}

void CatalogTable::append() {
    // Appending to a closed table opens it, which resets lastId_ and the rows.
    if (!open_)
        open();
    if (state_ != State::Browse)
        post();
    buffer_.assign(fields_.size(), FieldValue{});
    // The ID is issued at once, so a catalogue can read it before posting.
    const int id = fieldIndex("ID");
    // An ID is issued only when the ID column is AutoInc. With lastId_ at 41 the new row gets 42.
    // A cancelled append does not give 42 back, so the next append gets 43.
    if (id >= 0 && fields_[static_cast<std::size_t>(id)].type == FieldType::AutoInc) {
        ++lastId_;
        buffer_[static_cast<std::size_t>(id)] = lastId_;
    }
    state_ = State::Insert;
}

void CatalogTable::edit() {
    // In Edit or Insert state edit does nothing and the pending buffer is kept.
    if (state_ != State::Browse)
        return;
    if (current_ < 0 || current_ >= recordCount())
        throw std::logic_error("CatalogTable::edit: no current row");
    buffer_ = rows_[static_cast<std::size_t>(current_)];
    state_ = State::Edit;
}

void CatalogTable::post() {
    if (state_ == State::Insert) {
        // A new row normally has the highest ID and goes last; an ID written by hand that is
        // lower finds its place by binary search, so an append never re-sorts the table.
        auto at = rows_.end();
        // Finding the place assumes rows_ is already in ID order, as sortRows leaves it.
        if (sortedById()) {
            const auto id = static_cast<std::size_t>(fieldIndex("ID"));
            const auto* newId = std::get_if<std::int64_t>(&buffer_[id]);
            // upper_bound puts the new row after any rows with the same ID. With IDs 1, 3, 5 and a
            // new ID of 4 the row goes to index 2, and current_ becomes 2. A null ID goes after
            // the other null rows, before the first integer one.
            at = std::upper_bound(rows_.begin(), rows_.end(), newId,
                                  [id](const std::int64_t* key, const Row& row) {
                                      const auto* v = std::get_if<std::int64_t>(&row[id]);
                                      if (!key || !v)
                                          return !key && v; // rows without an ID come first
                                      return *key < *v;
                                  });
        }
        current_ = static_cast<int>(at - rows_.begin());
        rows_.insert(at, std::move(buffer_));
        eof_ = false;
    } else if (state_ == State::Edit) {
        // An edited row stays at its index and is not re-sorted, even when its ID was changed.
        rows_[static_cast<std::size_t>(current_)] = std::move(buffer_);
    }
    // In Browse state post only clears the buffer.
    buffer_.clear();
    state_ = State::Browse;
}

// Discards the pending values only. The cursor stays, and an ID issued by append is not taken
// back.
void CatalogTable::cancel() {
    buffer_.clear();
    state_ = State::Browse;
}

void CatalogTable::deleteCurrent() {
    // A pending insert is only discarded; no stored row is deleted. A pending edit is discarded
    // and then the row being edited is removed.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (current_ < 0 || current_ >= recordCount())
        return;
    rows_.erase(rows_.begin() + current_);
    // After removing the last row the cursor moves to the new last row, or to -1 when none is
    // left.
    if (current_ >= recordCount())
        current_ = recordCount() - 1;
    eof_ = rows_.empty();
}

void CatalogTable::emptyTable() {
    // lastId_ is kept, so IDs issued before the table was emptied are not issued again.
    cancel();
    rows_.clear();
    current_ = -1;
    eof_ = true;
}

std::int64_t CatalogTable::lastId() const { return lastId_; }

// Only raises lastId_, so a lower ID noted later never lowers the next one issued.
void CatalogTable::noteIssuedId(std::int64_t id) { lastId_ = std::max(lastId_, id); }

// --- values -------------------------------------------------------------------------------------

const CatalogTable::Row* CatalogTable::currentRowForRead() const {
    // During Edit or Insert, reads see the buffer, so a value just set reads back before post.
    if (state_ != State::Browse)
        return &buffer_;
    if (current_ < 0 || current_ >= recordCount())
        return nullptr;
    return &rows_[static_cast<std::size_t>(current_)];
}

// valueAt returns this by reference for an out-of-range cell, so it needs static storage.
static const FieldValue kNull{};

bool CatalogTable::isNull(std::string_view field) const {
    const auto col = static_cast<std::size_t>(requireField(field));
    const Row* row = currentRowForRead();
    // Also true when there is no current row.
    return !row || std::holds_alternative<std::monostate>((*row)[col]);
}

std::string CatalogTable::asString(std::string_view field) const {
    const int col = requireField(field);
    const Row* row = currentRowForRead();
    if (!row)
        return {};
    return FieldValueText(fields_[static_cast<std::size_t>(col)].type, (*row)[static_cast<std::size_t>(col)]);
}

std::int32_t CatalogTable::asInteger(std::string_view field) const {
    // The 64-bit value is cut to 32 bits, so large values wrap.
    return static_cast<std::int32_t>(asLargeInt(field));
}

std::int64_t CatalogTable::asLargeInt(std::string_view field) const {
    const auto col = static_cast<std::size_t>(requireField(field));
    const Row* row = currentRowForRead();
    if (!row)
        return 0;
    // A boolean gives 1 or 0, a double is truncated toward zero, and text goes through parseInt.
    // Null and no current row give 0.
    const FieldValue& v = (*row)[col];
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i;
    if (const auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(std::trunc(*d));
    if (const auto* s = std::get_if<std::string>(&v))
        return parseInt(*s);
    return 0;
}

bool CatalogTable::asBoolean(std::string_view field) const {
    const auto col = static_cast<std::size_t>(requireField(field));
    const Row* row = currentRowForRead();
    if (!row)
        return false;
    const FieldValue& v = (*row)[col];
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return *i != 0;
    // Text counts as true only for "true" in any case.
    if (const auto* s = std::get_if<std::string>(&v))
        return equalsNoCase(*s, "True");
    return false;
}

TDateTime CatalogTable::asDateTime(std::string_view field) const {
    const auto col = static_cast<std::size_t>(requireField(field));
    const Row* row = currentRowForRead();
    if (!row)
        return 0;
    const FieldValue& v = (*row)[col];
    // A double is returned as is and an integer as a day count. Text, booleans and null give 0.
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*i);
    return 0;
}

CatalogTable::Row& CatalogTable::rowForWrite(std::string_view field) {
    // Writing outside Edit or Insert throws. The field name only fills the message.
    if (state_ == State::Browse)
        throw std::logic_error("CatalogTable: writing '" + std::string(field) +
                               "' needs edit() or append() first");
    return buffer_;
}

void CatalogTable::storeValue(std::string_view field, FieldValue value) {
    const auto col = static_cast<std::size_t>(requireField(field));
    Row& row = rowForWrite(field);
    // Each value passes through ConvertFieldValue, so the buffer always holds the column type's
    // form.
    row[col] = ConvertFieldValue(fields_[col], std::move(value));
}

void CatalogTable::setString(std::string_view field, std::string_view value) {
    storeValue(field, std::string(value));
}
void CatalogTable::setInteger(std::string_view field, std::int64_t value) {
    storeValue(field, value);
}
void CatalogTable::setBoolean(std::string_view field, bool value) { storeValue(field, value); }
void CatalogTable::setDateTime(std::string_view field, TDateTime value) {
    storeValue(field, value);
}
void CatalogTable::setNull(std::string_view field) { storeValue(field, std::monostate{}); }

std::vector<FieldValue> CatalogTable::rowValues() const {
    const Row* row = currentRowForRead();
    // Returns a copy. With no current row it returns one null per field.
    return row ? *row : Row(fields_.size());
}

void CatalogTable::setValueAt(int column, FieldValue value) {
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        throw std::out_of_range("CatalogTable::setValueAt: no column " + std::to_string(column));
    const auto col = static_cast<std::size_t>(column);
    // The column name goes to rowForWrite only for its message. The value gets the same conversion
    // as the named setters.
    rowForWrite(fields_[col].name)[col] = ConvertFieldValue(fields_[col], std::move(value));
}

// Reads stored rows only, never the pending buffer. Out-of-range row or column gives null.
const FieldValue& CatalogTable::valueAt(int row, int column) const {
    if (row < 0 || row >= recordCount() || column < 0 ||
        column >= static_cast<int>(fields_.size()))
        return kNull;
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

// An invalid column gives ""; an invalid row gives the text of null, which is also "".
std::string CatalogTable::textAt(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        return {};
    return FieldValueText(fields_[static_cast<std::size_t>(column)].type, valueAt(row, column));
}

} // namespace ferrisk
