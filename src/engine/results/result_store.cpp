// ResultStore: packed rows, folders and texts stored once, and the CSV layout read and written
// row by row.
#include "engine/results/result_store.h"

#include "catalogues/atomic_file.h"
#include "catalogues/csv_layout.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <numeric>

namespace ferrisk {
namespace {

// A row r lives in block r / 8192 at slot r % 8192. Blocks never move once made, so appending
// never relocates earlier rows.
constexpr int kBlockRows = 8192;
// Names longer than a quarter of a chunk (64 KiB) get an allocation of their own instead of a
// chunk slice.
constexpr std::size_t kNameChunk = 256 * 1024;
// WriteCsv passes its text to the writer each time the buffer reaches 1 MiB. The buffer stays near
// that size instead of growing to the whole file.
constexpr std::size_t kSaveFlush = 1 << 20;

// The first four bits mark an absent value; its stored number is then 0 and is ignored. kEntry
// marks a row whose location is kept in entries_.
enum NullBits : std::uint8_t { kNoId = 1, kNoSize = 2, kNoDate = 4, kNoTime = 8, kEntry = 16 };

// With equal_to<>, is_transparent lets the maps be searched by string_view without first building
// a std::string.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Where the folder part of a path ends: after its last "/" or "\".
std::size_t folderLength(std::string_view path) {
    // For example, "a/b\c.txt" gives 4, so the folder is "a/b\" and the leaf is "c.txt". A name
    // with no separator has an empty folder.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

const std::string kNoText;

} // namespace

// Steps are joined by NUL, each written as "position:stored". For example, steps {3,"a.zip"} and
// {0,"b.txt"} give "3:a.zip", NUL, "0:b.txt". ParseEntryColumn reads this back.
std::string EntryColumnText(const std::vector<EntryStep>& entries) {
    std::string text;
    for (const EntryStep& step : entries) {
        if (!text.empty())
            text += '\0';
        text += std::to_string(step.position);
        text += ':';
        text += step.stored;
    }
    return text;
}

std::optional<std::vector<EntryStep>> ParseEntryColumn(std::string_view text) {
    std::vector<EntryStep> entries;
    // An empty text is refused, so an entry column must name at least one step.
    if (text.empty())
        return std::nullopt;
    while (true) {
        const std::size_t end = std::min(text.find('\0'), text.size());
        const std::string_view level = text.substr(0, end);
        const std::size_t colon = level.find(':');
        // The position must be 1 to 18 digits. Only the first colon splits, so the stored part may
        // itself contain colons.
        if (colon == 0 || colon == std::string_view::npos || colon > 18)
            return std::nullopt;
        EntryStep step;
        step.position = 0;
        for (const char c : level.substr(0, colon)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            step.position = step.position * 10 + (c - '0');
        }
        step.stored = std::string(level.substr(colon + 1));
        entries.push_back(std::move(step));
        // A trailing NUL would leave an empty last level. Its colon check then fails, so "3:a"
        // followed by NUL is refused.
        if (end == text.size())
            return entries;
        text.remove_prefix(end + 1);
    }
}

// Built once from DefineResultsTable on the first call. Throughout this file the list is indexed
// by ResultColumn.
const std::vector<FieldDef>& ResultFields() {
    static const std::vector<FieldDef> fields = [] {
        CatalogTable table;
        DefineResultsTable(table);
        return table.fields();
    }();
    return fields;
}

// The fixed-size form of one row. The folder is an index into Names::folders. The leaf points into
// a name chunk and is leafLength bytes long, with no NUL.
struct ResultStore::Packed {
    const char* leaf;
    std::int64_t size;
    double date;
    double time;
    std::int32_t id;
    std::uint32_t folder;
    std::uint32_t leafLength;
    std::uint32_t attr;      // index into the text pool; 0 is null
    std::uint32_t relevancy; // the same
    std::uint8_t nulls;
};

// Names of files in chunks that never move, and folders stored once each.
struct ResultStore::Names {
    std::vector<std::unique_ptr<char[]>> chunks;
    std::vector<std::unique_ptr<char[]>> longNames;
    // Starting at "full" makes the first keep() allocate a chunk.
    std::size_t used = kNameChunk; // of the last chunk
    // Counts chunk and long-name bytes, for MemoryBytes.
    std::size_t chunkBytes = 0;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> folderIds;
    // These point at the map's keys, which keep their place when the map rehashes.
    std::vector<const std::string*> folders;
    // Rows usually arrive folder by folder, so the previous folder is tried before the hash
    // lookup.
    std::uint32_t lastFolder = 0;

    const char* keep(std::string_view name) {
        if (name.empty())
            return "";
        if (name.size() > kNameChunk / 4) { // a long name gets a piece of its own
            longNames.push_back(std::make_unique<char[]>(name.size()));
            chunkBytes += name.size();
            std::memcpy(longNames.back().get(), name.data(), name.size());
            return longNames.back().get();
        }
        // When a name does not fit, the rest of the current chunk stays unused and a new chunk is
        // started.
        if (used + name.size() > kNameChunk) {
            chunks.push_back(std::make_unique<char[]>(kNameChunk));
            chunkBytes += kNameChunk;
            used = 0;
        }
        char* at = chunks.back().get() + used;
        std::memcpy(at, name.data(), name.size());
        used += name.size();
        return at;
    }

    std::uint32_t folder(std::string_view path) {
        if (!folders.empty() && *folders[lastFolder] == path)
            return lastFolder;
        auto it = folderIds.find(path);
        if (it == folderIds.end()) {
            it = folderIds.emplace(std::string(path), static_cast<std::uint32_t>(folders.size()))
                     .first;
            folders.push_back(&it->first);
        }
        lastFolder = it->second;
        return lastFolder;
    }
};

// The few distinct texts of a column (attribute letters, relevancies), each stored once.
struct ResultStore::TextPool {
    // A deque is used so that references returned by Attr and Relevancy stay valid while new texts
    // are added.
    std::deque<std::string> texts{std::string()}; // [0]: null, which an empty text is stored as
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> ids;

    std::uint32_t intern(const std::string* text) {
        // A missing text and an empty text both become index 0, so an empty text reads back as
        // null.
        if (!text || text->empty())
            return 0;
        auto it = ids.find(*text);
        if (it == ids.end()) {
            texts.push_back(*text);
            it = ids.emplace(*text, static_cast<std::uint32_t>(texts.size() - 1)).first;
        }
        return it->second;
    }
};

ResultStore::ResultStore() : names_(std::make_unique<Names>()), texts_(std::make_unique<TextPool>()) {}
ResultStore::~ResultStore() = default;
ResultStore::ResultStore(ResultStore&&) noexcept = default;
ResultStore& ResultStore::operator=(ResultStore&&) noexcept = default;

// For example, row 8200 is block 1, slot 8.
const ResultStore::Packed& ResultStore::at(int row) const {
    return blocks_[static_cast<std::size_t>(row / kBlockRows)][row % kBlockRows];
}

void ResultStore::appendPacked(std::optional<std::int64_t> id, std::string_view filename,
                               std::optional<std::int64_t> size, std::optional<TDateTime> date,
                               std::optional<TDateTime> time, const std::string* attr,
                               const std::string* relevancy) {
    // A new block is made when count_ reaches the end of the last block. For example, count_ 8192
    // with one block adds a second block.
    if (count_ % kBlockRows == 0 && static_cast<std::size_t>(count_ / kBlockRows) == blocks_.size())
        blocks_.push_back(std::make_unique<Packed[]>(kBlockRows));
    const std::size_t split = folderLength(filename);
    Packed& p = blocks_[static_cast<std::size_t>(count_ / kBlockRows)][count_ % kBlockRows];
    p.folder = names_->folder(filename.substr(0, split));
    p.leaf = names_->keep(filename.substr(split));
    p.leafLength = static_cast<std::uint32_t>(filename.size() - split);
    // An absent value is stored as 0, and its bit in nulls is set.
    p.id = static_cast<std::int32_t>(id.value_or(0));
    p.size = size.value_or(0);
    p.date = date.value_or(0);
    p.time = time.value_or(0);
    p.nulls = static_cast<std::uint8_t>((id ? 0 : kNoId) | (size ? 0 : kNoSize) |
                                        (date ? 0 : kNoDate) | (time ? 0 : kNoTime));
    p.attr = texts_->intern(attr);
    p.relevancy = texts_->intern(relevancy);
    // lastId_ follows the largest ID seen, so Append numbers after loaded rows as well.
    if (id)
        lastId_ = std::max(lastId_, *id);
    ++count_;
}

void ResultStore::Append(const ResultRow& row) {
    // The date and the time of day in the forms their columns keep.
    auto asColumn = [](ResultColumn column, TDateTime value) {
        return std::get<double>(
            ConvertFieldValue(ResultFields()[static_cast<std::size_t>(column)], value));
    };
    // Each appended row gets the next ID after lastId_.
    appendPacked(lastId_ + 1, row.filename, row.size, asColumn(ResultColumn::Date, row.lastWrite),
                 asColumn(ResultColumn::Time, TimeOfDay(row.lastWrite)), &row.attr,
                 &row.relevancy);
    if (!row.entries.empty())
        keepLocation(LocationOf(row));
}

void ResultStore::keepLocation(const ItemLocation& location) {
    const int row = count_ - 1;
    Packed& p = blocks_[static_cast<std::size_t>(row / kBlockRows)][row % kBlockRows];
    p.nulls |= kEntry;
    entries_[row] = location;
}

bool ResultStore::IsEntry(int row) const { return (at(row).nulls & kEntry) != 0; }

ItemLocation ResultStore::Location(int row) const {
    if (IsEntry(row))
        return entries_.at(row);
    // A row that is not an entry is located by its filename alone, with no steps.
    return {Filename(row), {}};
}

void ResultStore::Clear() {
    // The fresh store replaces all rows, but lastId_ is kept so later Append calls never reuse an
    // ID.
    const std::int64_t lastId = lastId_;
    *this = ResultStore();
    lastId_ = lastId;
}

std::optional<std::int64_t> ResultStore::Id(int row) const {
    const Packed& p = at(row);
    return p.nulls & kNoId ? std::nullopt : std::optional<std::int64_t>(p.id);
}

// The view points into a map key. It stays valid until the store is cleared or replaced.
std::string_view ResultStore::Folder(int row) const { return *names_->folders[at(row).folder]; }

std::string_view ResultStore::Leaf(int row) const {
    const Packed& p = at(row);
    return {p.leaf, p.leafLength};
}

std::string ResultStore::Filename(int row) const {
    const std::string_view folder = Folder(row), leaf = Leaf(row);
    std::string path;
    path.reserve(folder.size() + leaf.size());
    return path.append(folder).append(leaf);
}

std::optional<std::int64_t> ResultStore::Size(int row) const {
    const Packed& p = at(row);
    return p.nulls & kNoSize ? std::nullopt : std::optional<std::int64_t>(p.size);
}

std::optional<TDateTime> ResultStore::Date(int row) const {
    const Packed& p = at(row);
    return p.nulls & kNoDate ? std::nullopt : std::optional<TDateTime>(p.date);
}

std::optional<TDateTime> ResultStore::Time(int row) const {
    const Packed& p = at(row);
    return p.nulls & kNoTime ? std::nullopt : std::optional<TDateTime>(p.time);
}

// Index 0 is the empty string, so a null attribute reads as "" here, while Value gives monostate
// for it.
const std::string& ResultStore::Attr(int row) const { return texts_->texts[at(row).attr]; }

const std::string& ResultStore::Relevancy(int row) const {
    return texts_->texts[at(row).relevancy];
}

FieldValue ResultStore::Value(int row, ResultColumn column) const {
    auto number = [](auto value) -> FieldValue {
        if (!value)
            return std::monostate{};
        return *value;
    };
    auto text = [&](std::uint32_t index) -> FieldValue {
        if (index == 0)
            return std::monostate{};
        return texts_->texts[index];
    };
    switch (column) {
    case ResultColumn::Id:
        return number(Id(row));
    case ResultColumn::Filename:
        return Filename(row);
    case ResultColumn::Size:
        return number(Size(row));
    case ResultColumn::Date:
        return number(Date(row));
    case ResultColumn::Time:
        return number(Time(row));
    case ResultColumn::Attr:
        return text(at(row).attr);
    case ResultColumn::Relevancy:
        return text(at(row).relevancy);
    }
    return std::monostate{};
}

std::string ResultStore::Text(int row, ResultColumn column) const {
    return FieldValueText(ResultFields()[static_cast<std::size_t>(column)].type, Value(row, column));
}

// An estimate. Blocks count at full size even when partly filled. Each map node is reckoned as its
// key and value plus two pointers, and each folder as its string plus three pointers and its ID.
std::size_t ResultStore::MemoryBytes() const {
    std::size_t bytes = blocks_.size() * kBlockRows * sizeof(Packed) + names_->chunkBytes;
    for (const auto& [row, location] : entries_) {
        bytes += sizeof(row) + sizeof(location) + location.file.capacity() + 2 * sizeof(void*);
        for (const EntryStep& step : location.entries)
            bytes += sizeof(step) + step.stored.capacity();
    }
    for (const std::string* folder : names_->folders)
        bytes += folder->capacity() + sizeof(std::string) + 3 * sizeof(void*) + sizeof(std::uint32_t);
    return bytes;
}

Status ResultStore::SaveCsv(const std::string& path) const {
    // The file is committed only if every piece was written; a failed write returns before Commit.
    AtomicFileWriter file(path, 0644);
    if (Status s = WriteCsv([&](std::string_view piece) { return file.Write(piece); }); !s)
        return s;
    return file.Commit();
}

Status ResultStore::WriteCsv(const std::function<Status(std::string_view)>& write) const {
    CatalogTable layout;
    DefineResultsTable(layout);
    // The location of an entry goes into two columns after the layout's own, which older
    // readers leave out; the Filename column keeps the name the row shows.
    std::vector<FieldDef> fields = layout.fields();
    fields.push_back({kArchiveColumn, FieldType::String, 0});
    fields.push_back({kEntryColumn, FieldType::Memo, 0});
    std::string out = CsvLayoutHead(fields, layout.indexes());
    std::string filename;
    for (int row = 0; row < count_; ++row) {
        const Packed& p = at(row);
        // Values go out in the order Id, Filename, Size, Date, Time, Attr, Relevancy. This order
        // must match the layout fields written in the head.
        AppendCsvLayoutValue(out, FieldType::AutoInc, Value(row, ResultColumn::Id));
        filename.assign(Folder(row)).append(Leaf(row));
        AppendCsvLayoutText(out, filename);
        AppendCsvLayoutValue(out, FieldType::LargeInt, Value(row, ResultColumn::Size));
        AppendCsvLayoutValue(out, FieldType::Date, Value(row, ResultColumn::Date));
        AppendCsvLayoutValue(out, FieldType::Time, Value(row, ResultColumn::Time));
        for (const std::uint32_t text : {p.attr, p.relevancy}) {
            // Index 0 is written as an empty field.
            if (text == 0)
                out += ',';
            else
                AppendCsvLayoutText(out, texts_->texts[text]);
        }
        if (p.nulls & kEntry) {
            const ItemLocation& location = entries_.at(row);
            AppendCsvLayoutText(out, location.file);
            AppendCsvLayoutText(out, EntryColumnText(location.entries));
        } else {
            // Rows that are not entries leave both extra columns empty.
            out += ",,";
        }
        out += kCsvLayoutLineEnd;
        if (out.size() >= kSaveFlush) {
            if (Status s = write(out); !s)
                return s;
            out.clear();
        }
    }
    // Sends whatever is left after the last flush, even when it is empty.
    return write(out);
}

// A value whose variant is not the expected type counts as absent. A missing filename becomes "",
// giving an empty folder and an empty leaf.
void ResultStore::appendValues(std::vector<FieldValue>& values) {
    auto integer = [&](ResultColumn c) -> std::optional<std::int64_t> {
        const auto* v = std::get_if<std::int64_t>(&values[static_cast<std::size_t>(c)]);
        return v ? std::optional<std::int64_t>(*v) : std::nullopt;
    };
    auto time = [&](ResultColumn c) -> std::optional<TDateTime> {
        const auto* v = std::get_if<double>(&values[static_cast<std::size_t>(c)]);
        return v ? std::optional<TDateTime>(*v) : std::nullopt;
    };
    auto text = [&](ResultColumn c) {
        return std::get_if<std::string>(&values[static_cast<std::size_t>(c)]);
    };
    const std::string* filename = text(ResultColumn::Filename);
    appendPacked(integer(ResultColumn::Id), filename ? std::string_view(*filename) : "",
                 integer(ResultColumn::Size), time(ResultColumn::Date), time(ResultColumn::Time),
                 text(ResultColumn::Attr), text(ResultColumn::Relevancy));
}

Status ResultStore::LoadCsv(std::string_view bytes) {
    // Rows are read into a separate store, and *this is replaced only after the whole file has
    // been read and sorted. Any failure leaves the current rows untouched.
    ResultStore loaded;
    std::vector<int> columnOf; // result column of each of the file's columns, or -1
    std::vector<FieldValue> values(kResultColumnCount);
    int archiveColumn = -1, entryColumn = -1; // absent from files of older builds
    int line = 0;
    CsvLayoutReader reader;
    reader.columns = [&](const std::vector<FieldDef>& fields, const std::vector<IndexDef>&) {
        columnOf.assign(fields.size(), -1);
        CatalogTable layout;
        DefineResultsTable(layout);
        for (std::size_t c = 0; c < fields.size(); ++c) {
            columnOf[c] = layout.fieldIndex(fields[c].name);
            if (fields[c].name == kArchiveColumn)
                archiveColumn = static_cast<int>(c);
            else if (fields[c].name == kEntryColumn)
                entryColumn = static_cast<int>(c);
        }
        // Layout index 1 is the Filename column.
        if (std::find(columnOf.begin(), columnOf.end(), 1) == columnOf.end())
            return Status::Error("it has no Filename column");
        return Status::Ok();
    };
    reader.row = [&](std::vector<FieldValue>& row) {
        ++line;
        std::optional<ItemLocation> entry;
        // Entry data is read only when both extra columns are in the head. If either column is
        // non-empty, both a non-empty archive and parsable steps are needed. Otherwise the whole
        // load fails, naming the 1-based data row.
        if (archiveColumn >= 0 && entryColumn >= 0) {
            const auto* archive = std::get_if<std::string>(&row[static_cast<std::size_t>(archiveColumn)]);
            const auto* way = std::get_if<std::string>(&row[static_cast<std::size_t>(entryColumn)]);
            if ((archive && !archive->empty()) || (way && !way->empty())) {
                auto steps = way ? ParseEntryColumn(*way) : std::nullopt;
                if (!archive || archive->empty() || !steps)
                    return Status::Error("row " + std::to_string(line) +
                                         " names an entry of an archive that cannot be read");
                entry = ItemLocation{*archive, std::move(*steps)};
            }
        }
        // Reset for every row, so that columns missing from the file stay null.
        std::fill(values.begin(), values.end(), FieldValue{});
        for (std::size_t c = 0; c < row.size(); ++c)
            if (const int to = columnOf[c]; to >= 0)
                values[static_cast<std::size_t>(to)] =
                    ConvertFieldValue(ResultFields()[static_cast<std::size_t>(to)], std::move(row[c]));
        loaded.appendValues(values);
        if (entry)
            loaded.keepLocation(*entry);
        return Status::Ok();
    };
    if (Status s = ReadCsvLayout(bytes, ResultFields(), reader); !s)
        return s;
    // Restores ascending ID order, because the file may list rows in any order.
    loaded.sortById();
    *this = std::move(loaded);
    return Status::Ok();
}

void ResultStore::sortById() {
    // Rows are kept in ascending ID order (rows without an ID first), as the table kept them.
    bool sorted = true;
    // An empty optional compares less than any value, so rows without an ID count as first. A
    // store that is already in order returns without copying.
    for (int row = 1; row < count_ && sorted; ++row)
        sorted = !(Id(row) < Id(row - 1));
    if (sorted)
        return;
    std::vector<int> order(static_cast<std::size_t>(count_));
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable, so rows with equal IDs keep their file order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return Id(a) < Id(b); });
    std::vector<std::unique_ptr<Packed[]>> blocks;
    std::unordered_map<int, ItemLocation> entries;
    for (int row = 0; row < count_; ++row) {
        if (row % kBlockRows == 0)
            blocks.push_back(std::make_unique<Packed[]>(kBlockRows));
        const int from = order[static_cast<std::size_t>(row)];
        // Copying a Packed keeps its folder index, leaf pointer and text indices, so Names and
        // TextPool need no change.
        blocks.back()[row % kBlockRows] = at(from);
        if (at(from).nulls & kEntry)
            entries[row] = std::move(entries_.at(from));
    }
    blocks_ = std::move(blocks);
    entries_ = std::move(entries);
}

} // namespace ferrisk
