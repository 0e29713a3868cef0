// CatalogTable: the in-memory table with typed columns and an auto-increment ID that every
// catalogue, the task store and the results table are built on. It is loaded whole from one file
// and written whole to it, in the binary table format or the CSV table layout.
#pragma once

#include "base/status.h"
#include "catalogues/date_time.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <variant>
#include <vector>

namespace ferrisk {

/// Column types of the table store.
enum class FieldType : std::uint8_t {
    AutoInc,  ///< 32-bit integer issued by the table; only for ID
    String,   ///< text of at most `size` characters (UTF-8 code points); size 0: any length
    SmallInt, ///< 16-bit signed integer
    Integer,  ///< 32-bit signed integer
    LargeInt, ///< 64-bit signed integer
    Boolean,
    Date,     ///< TDateTime, day only
    Time,     ///< TDateTime, time of day only
    DateTime, ///< TDateTime
    Memo,     ///< text of any length; lines separated by CR LF
};

/// Name of a type in the CSV table layout ("AutoInc", "String", ...).
std::string_view FieldTypeName(FieldType type);

struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    /// Maximum characters of a String column (0: no limit); 0 for the other types.
    int size = 0;
    bool required = false;
    bool readOnly = false;
};

struct IndexDef {
    std::string name;                ///< "Index1"
    std::vector<std::string> fields; ///< indexed column names
};

/// One stored value: null, an integer (all integer types), a boolean, a date-time or a text.
using FieldValue = std::variant<std::monostate, std::int64_t, bool, double, std::string>;

enum class StreamFormat { Binary, Csv };

/// What loading a table file found.
struct LoadOutcome {
    enum Kind {
        Loaded,     ///< the file was read
        Missing,    ///< there was no file; the table is empty
        MovedAside, ///< the file could not be read; it was renamed to `movedTo`, the table is empty
        Unreadable, ///< the file could not be read nor moved aside; the table is empty and will not
                    ///< overwrite the file
    };
    Kind kind = Missing;
    std::string message; ///< for MovedAside and Unreadable: what was wrong, for the user
    std::string movedTo;
    bool ok() const { return kind == Loaded || kind == Missing; }
};

/// The in-memory table. Column names are looked up without regard to letter case; text values
/// compare with case (locate). With an index on ID (`addIndex("Index1", {"ID"})`) the rows are
/// kept in ascending ID order, so record numbers (1-based) follow ID; without an index rows keep
/// the order in which they were stored and appended.
///
/// Writing a value needs the row in edit or insert state (`edit()` or `append()`); `post()`
/// commits it. A table is used by one thread at a time.
class CatalogTable {
public:
    CatalogTable() = default;

    // --- definition -------------------------------------------------------------------------
    void clearFields();
    void addField(std::string name, FieldType type, int size = 0, bool required = false);
    void addIndex(std::string name, std::vector<std::string> fields);
    const std::vector<FieldDef>& fields() const;
    const std::vector<IndexDef>& indexes() const;
    /// Position of a column (case-insensitive name), or -1.
    int fieldIndex(std::string_view name) const;

    /// Empties the table, resets the ID counter to -1 and makes it usable.
    void open();
    void close();
    bool isOpen() const;

    // --- file -------------------------------------------------------------------------------
    void setFileName(std::string path);
    const std::string& fileName() const;
    void setFormat(StreamFormat format);
    StreamFormat format() const;
    /// Permission bits of the file written by `save` (0600 for tables that hold passwords).
    void setFileMode(mode_t mode);

    /// Loads `fileName()` when it exists. A file that cannot be read is renamed to
    /// NAME.unreadable-YYYYMMDD-HHMMSS and the table starts empty; the outcome says so.
    LoadOutcome load();
    /// Writes the whole table to `fileName()` through a temporary file and a rename, so a
    /// failure never leaves a half-written file. Refuses to replace a file that `load` could
    /// neither read nor move aside.
    Status save() const;

    /// Reads a table file without the catalogue rules (no moving aside): for result sets.
    Status loadFrom(const std::string& path, StreamFormat format);
    /// Writes the table to any path, atomically.
    Status saveTo(const std::string& path, StreamFormat format) const;

    /// Serialised forms, for tests and streams.
    std::string toBytes(StreamFormat format) const;
    Status fromBytes(const std::string& bytes, StreamFormat format);

    // --- rows and cursor --------------------------------------------------------------------
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void next();
    bool eof() const;
    /// Moves to record number n (1-based, in table order); false when out of range.
    bool goToRecNo(int n);
    /// Record number of the current row (1-based), 0 when there is none.
    int recNo() const;
    /// Finds the first row, in table order, whose column equals the value exactly and makes it
    /// current; the cursor does not move on failure.
    bool locate(std::string_view field, std::string_view text);
    bool locate(std::string_view field, std::int64_t value);

    void append();
    void edit();
    void post();
    void cancel();
    /// Deletes the current row; the row after it (or before it, at the end) becomes current.
    void deleteCurrent();
    /// Removes every row; the ID counter keeps counting.
    void emptyTable();

    /// Highest ID issued or loaded since the table was opened or loaded (-1 when none).
    std::int64_t lastId() const;
    /// Counts `id` as issued (a lower or equal count is kept), so that no later append issues it
    /// or any ID below it.
    void noteIssuedId(std::int64_t id);

    // --- values of the current row (insert/edit buffer while editing) -----------------------
    bool isNull(std::string_view field) const;
    std::string asString(std::string_view field) const;
    std::int32_t asInteger(std::string_view field) const;
    std::int64_t asLargeInt(std::string_view field) const;
    bool asBoolean(std::string_view field) const;
    TDateTime asDateTime(std::string_view field) const;

    void setString(std::string_view field, std::string_view value);
    void setInteger(std::string_view field, std::int64_t value);
    void setBoolean(std::string_view field, bool value);
    void setDateTime(std::string_view field, TDateTime value);
    void setNull(std::string_view field);

    /// Every value of the current row in column order (the edit or insert buffer while editing).
    std::vector<FieldValue> rowValues() const;
    /// Writes column `column` of the row being edited or inserted, in the column's stored form.
    void setValueAt(int column, FieldValue value);

    // --- direct row access for views and exports (no cursor) --------------------------------
    const FieldValue& valueAt(int row, int column) const;
    /// Text form of a value as the CSV layout writes it (without quotes and escapes).
    std::string textAt(int row, int column) const;

private:
    enum class State { Browse, Edit, Insert };
    using Row = std::vector<FieldValue>;

    int requireField(std::string_view name) const;
    const Row* currentRowForRead() const;
    Row& rowForWrite(std::string_view field);
    void storeValue(std::string_view field, FieldValue value);
    bool sortedById() const;
    void sortRows();
    void noteId(const Row& row);
    Status decodeBinary(const std::string& bytes);
    Status decodeCsv(const std::string& bytes, const std::vector<FieldDef>& hint);
    std::string encodeBinary() const;
    std::string encodeCsv() const;
    void adopt(CatalogTable&& parsed);

    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexes_;
    std::vector<Row> rows_;
    Row buffer_;              // the row being edited or inserted
    State state_ = State::Browse;
    int current_ = -1;        // index into rows_, -1 when there is no current row
    bool eof_ = true;
    bool open_ = false;
    std::int64_t lastId_ = -1;
    std::string fileName_;
    StreamFormat format_ = StreamFormat::Binary;
    mode_t fileMode_ = 0644;
    std::string blockedSave_; // set when load could neither read nor move the file aside
};

/// Text form of a value as the CSV layout writes it (without quotes and escapes): decimal numbers,
/// "True"/"False", dd/mm/yyyy dates, hh:mm:ss times, date-times without a midnight time.
std::string FieldValueText(FieldType type, const FieldValue& value);

/// A value in the stored form of a column: integers narrowed to the column's width, texts cut to
/// its size, dates to the day, times to the time of day, empty texts to null.
FieldValue ConvertFieldValue(const FieldDef& def, FieldValue value);

/// Cuts a UTF-8 text to at most `maxChars` code points, never inside a multi-byte sequence.
std::string Utf8Truncate(std::string_view text, std::size_t maxChars);

} // namespace ferrisk
