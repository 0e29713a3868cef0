// ResultStore: the rows a run keeps, packed so that a million of them fit in well under 150 MiB.
// A row's path is kept as its folder, stored once for all the files of that folder, and its
// name; sizes and times are fixed-size fields, and the few distinct attribute and relevancy
// texts are stored once each. A row that names an entry of an archive keeps where the entry lies
// (ItemLocation) in a side table of its own, since most rows name files. The window's grid, the
// exports, the saved result sets and the command line's output all read the rows from here.
#pragma once

#include "catalogues/catalog_table.h"
#include "engine/results/results_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ferrisk {

/// The names of the columns that the CSV layout of results adds after the results layout's
/// columns, for rows that name an entry of an archive: the archive's path, and the way to the
/// entry (EntryColumnText). Older readers leave them out as columns they do not know.
inline constexpr char kArchiveColumn[] = "Archive";
inline constexpr char kEntryColumn[] = "Entry";

/// The Entry column's text: per level the position in decimal, ":" and the stored name, the
/// levels joined by a NUL character (which no stored name holds).
std::string EntryColumnText(const std::vector<EntryStep>& entries);
/// The levels of an Entry column's text; nullopt when the text is not of that form.
std::optional<std::vector<EntryStep>> ParseEntryColumn(std::string_view text);

/// The columns of the results layout, in their stored order.
enum class ResultColumn { Id, Filename, Size, Date, Time, Attr, Relevancy };
inline constexpr int kResultColumnCount = 7;

/// The definitions of the results layout (as DefineResultsTable gives a table).
const std::vector<FieldDef>& ResultFields();

class ResultStore {
public:
    ResultStore();
    ~ResultStore();
    ResultStore(ResultStore&&) noexcept;
    ResultStore& operator=(ResultStore&&) noexcept;
    ResultStore(const ResultStore&) = delete;
    ResultStore& operator=(const ResultStore&) = delete;

    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    /// Appends a result as a worker reports it, with the next ID.
    void Append(const ResultRow& row);
    /// Removes every row; IDs go on counting from the last one issued.
    void Clear();

    // --- values of a row (0 <= row < Count()); nullopt or "" for a value the row lacks -------
    std::optional<std::int64_t> Id(int row) const;
    std::string Filename(int row) const;
    /// The folder part of the path (up to and with its last "/" or "\") and the name after it.
    std::string_view Folder(int row) const;
    std::string_view Leaf(int row) const;
    std::optional<std::int64_t> Size(int row) const;
    std::optional<TDateTime> Date(int row) const;
    std::optional<TDateTime> Time(int row) const;
    /// What the row names: its file (Filename, a "|" in it belonging to the name), or an entry
    /// of an archive: the archive's path and, per level, the entry's stored name and position.
    /// Open, Copy, Move and previews act on this, never on the name the row shows.
    ItemLocation Location(int row) const;
    /// True when the row names an entry of an archive.
    bool IsEntry(int row) const;
    const std::string& Attr(int row) const;
    const std::string& Relevancy(int row) const;
    /// The stored value of a column, as a table would hold it (null when the row lacks it).
    FieldValue Value(int row, ResultColumn column) const;
    /// The text of a value as the CSV layout writes it: decimal numbers, dd/mm/yyyy dates,
    /// hh:mm:ss times.
    std::string Text(int row, ResultColumn column) const;

    /// Bytes held by the rows, for the figures of the benchmarks.
    std::size_t MemoryBytes() const;

    // --- files: the CSV table layout of saved result sets and task results ----------------
    /// Writes every row to `path` in the CSV table layout, piece by piece and atomically.
    Status SaveCsv(const std::string& path) const;
    /// The same bytes handed to `write` piece by piece; a failure stops the writing.
    Status WriteCsv(const std::function<Status(std::string_view)>& write) const;
    /// Reads a table in the CSV layout: columns matched by name, columns the results layout does
    /// not know left out, missing ones null. The file must have a "Filename" column. A row
    /// with an "Archive" and an "Entry" value names that entry; any other row names the file
    /// its Filename gives. On failure the store is unchanged.
    Status LoadCsv(std::string_view bytes);

private:
    struct Packed;
    struct Names;
    struct TextPool;

    const Packed& at(int row) const;
    void appendPacked(std::optional<std::int64_t> id, std::string_view filename,
                      std::optional<std::int64_t> size, std::optional<TDateTime> date,
                      std::optional<TDateTime> time, const std::string* attr,
                      const std::string* relevancy);
    void appendValues(std::vector<FieldValue>& values); // in ResultColumn order
    void sortById();
    void keepLocation(const ItemLocation& location); // of the row appended last

    std::vector<std::unique_ptr<Packed[]>> blocks_;
    std::unique_ptr<Names> names_;
    std::unique_ptr<TextPool> texts_;
    std::unordered_map<int, ItemLocation> entries_; // rows that name entries of archives
    int count_ = 0;
    std::int64_t lastId_ = -1;
};

} // namespace ferrisk
