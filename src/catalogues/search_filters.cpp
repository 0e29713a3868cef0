// The filter catalogue: filters.tbl, the current filter values and their description text.
#include "catalogues/search_filters.h"

#include "catalogues/catalogue_table_setup.h"

#include <limits>
#include <utility>

namespace ferrisk {
namespace {

// The attribute columns in flag order: ReadOnly, Archive, Hidden, System.
constexpr const char* kAttrColumns[4] = {"FILTER_FILEATTR_RO", "FILTER_FILEATTR_A",
                                         "FILTER_FILEATTR_H", "FILTER_FILEATTR_S"};

// Checks a size against the 32-bit signed range before it is written, because writeRow narrows
// each size to std::int32_t; for example 2147483647 passes and 2147483648 fails.
bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// The file holds 32-bit signed sizes in 64-bit columns.
std::int64_t readSize(const CatalogTable& table, const char* column) {
    // Narrowing the 64-bit column value to 32 bits and widening it back with its sign returns
    // every size that writeRow stored unchanged, so a size of -1 reads back as -1.
    return static_cast<std::int32_t>(table.asLargeInt(column));
}

// With `raw` the stored index is kept as it is; otherwise any index outside 0 to 3 reads as 0,
// bytes. A stored 7 thus stays 7 for Describe and becomes 0 for LoadById.
int readUnit(const CatalogTable& table, const char* column, bool raw) {
    const std::int32_t unit = table.asInteger(column);
    return raw || (unit >= 0 && unit <= 3) ? unit : 0;
}

// `name` starts empty, and SizeUnitName leaves it empty for an unknown unit, so size 5 with unit 7
// gives "5 " while size 10 with unit 1 gives "10 KB".
std::string sizeText(std::int64_t size, int unit) {
    std::string name;
    TSearchFilters::SizeUnitName(unit, name);
    return std::to_string(size) + " " + name;
}

// Adds a condition's text: alone when the description is still empty, else after ", ".
void addPart(std::string& description, const std::string& part) {
    description += description.empty() ? part : ", " + part;
}

} // namespace

// An empty `clock` falls back to Now, so clock_ can always be called. clock_ is declared before
// table_, so it is set before Reset below calls it.
TSearchFilters::TSearchFilters(std::function<TDateTime()> clock)
    : clock_(clock ? std::move(clock) : std::function<TDateTime()>(Now)) {
    // Reset runs before the table is set up, so the current values hold their reset dates and
    // times even when the file cannot be read.
    Reset();
    // These names, types and lengths lay out filters.tbl; writeRow and readRow use the same column
    // names.
    const LoadOutcome outcome =
        SetUpCatalogueTable(table_, kFileName,
                            {
                                {"FILTER_NAME", FieldType::String, 50},
                                {"FILTER_ISDATE", FieldType::Boolean},
                                {"FILTER_DATELE", FieldType::Boolean},
                                {"FILTER_DATE", FieldType::Date},
                                {"FILTER_DATEFROMTILL", FieldType::Boolean},
                                {"FILTER_DATEFROM", FieldType::Date},
                                {"FILTER_DATETILL", FieldType::Date},
                                {"FILTER_ISTIME", FieldType::Boolean},
                                {"FILTER_TIMELE", FieldType::Boolean},
                                {"FILTER_TIME", FieldType::Time},
                                {"FILTER_TIMEFROMTILL", FieldType::Boolean},
                                {"FILTER_TIMEFROM", FieldType::Time},
                                {"FILTER_TIMETILL", FieldType::Time},
                                {"FILTER_FILESIZESEL", FieldType::Boolean},
                                {"FILTER_FILEML", FieldType::Boolean},
                                {"FILTER_FILESIZE", FieldType::LargeInt},
                                {"FILTER_FEILESIZENAME", FieldType::Integer},
                                {"FILTER_FILEFROMTO", FieldType::Boolean},
                                {"FILTER_FILESIZEFROM", FieldType::LargeInt},
                                {"FILTER_FILESIZETO", FieldType::LargeInt},
                                {"FILTER_FEILESIZEFROMNAME", FieldType::Integer},
                                {"FILTER_FEILESIZETONAME", FieldType::Integer},
                                {"FILTER_FILEATTR_RO", FieldType::Boolean},
                                {"FILTER_FILEATTR_A", FieldType::Boolean},
                                {"FILTER_FILEATTR_H", FieldType::Boolean},
                                {"FILTER_FILEATTR_S", FieldType::Boolean},
                            });
    // Per the header, empty when the file was read or did not exist.
    loadProblem_ = LoadProblemText(outcome, table_.fileName());
}

// The row count of the table in memory, which already includes any edits waiting to be written.
int TSearchFilters::Count() const {
    return table_.recordCount();
}

void TSearchFilters::Reset() {
    // Assigning fresh defaults to the base part would set ID back to 0, so it is saved first and
    // put back afterwards.
    const std::int32_t keptId = ID;
    // The clock is read once, so all six dates and times take the same instant.
    const TDateTime now = clock_();
    // Only the SearchFilterValues part is reassigned; clock_, the table, the edits and
    // loadProblem_ are untouched.
    static_cast<SearchFilterValues&>(*this) = SearchFilterValues{};
    ID = keptId;
    FILTER_DATE = FILTER_DATEFROM = FILTER_DATETILL = now;
    FILTER_TIME = FILTER_TIMEFROM = FILTER_TIMETILL = now;
}

// All three sizes are checked whether or not their size condition is on, and the first one out of
// range is reported; for example FILTER_FILESIZETO = 3000000000 fails even while FILTER_FILEFROMTO
// is false.
Status TSearchFilters::checkSizes() const {
    for (std::int64_t size : {FILTER_FILESIZE, FILTER_FILESIZEFROM, FILTER_FILESIZETO}) {
        if (!fitsInt32(size))
            return Status::Error("The file size " + std::to_string(size) +
                                 " is too large to be stored in a filter (at most 2147483647).");
    }
    return Status::Ok();
}

// Fills the table's current row and is the row writer that RowEdits calls. Only the date part of
// each date and only the time part of each time reach the file. Sizes go in as 32-bit integers,
// which checkSizes has already guaranteed will fit.
void TSearchFilters::writeRow() {
    table_.setString("FILTER_NAME", FILTER_NAME);
    table_.setBoolean("FILTER_ISDATE", FILTER_ISDATE);
    table_.setBoolean("FILTER_DATELE", FILTER_DATELE);
    table_.setDateTime("FILTER_DATE", DateOf(FILTER_DATE));
    table_.setBoolean("FILTER_DATEFROMTILL", FILTER_DATEFROMTILL);
    table_.setDateTime("FILTER_DATEFROM", DateOf(FILTER_DATEFROM));
    table_.setDateTime("FILTER_DATETILL", DateOf(FILTER_DATETILL));
    table_.setBoolean("FILTER_ISTIME", FILTER_ISTIME);
    table_.setBoolean("FILTER_TIMELE", FILTER_TIMELE);
    table_.setDateTime("FILTER_TIME", TimeOf(FILTER_TIME));
    table_.setBoolean("FILTER_TIMEFROMTILL", FILTER_TIMEFROMTILL);
    table_.setDateTime("FILTER_TIMEFROM", TimeOf(FILTER_TIMEFROM));
    table_.setDateTime("FILTER_TIMETILL", TimeOf(FILTER_TIMETILL));
    table_.setBoolean("FILTER_FILESIZESEL", FILTER_FILESIZESEL);
    table_.setBoolean("FILTER_FILEML", FILTER_FILEML);
    table_.setInteger("FILTER_FILESIZE", static_cast<std::int32_t>(FILTER_FILESIZE));
    table_.setInteger("FILTER_FEILESIZENAME", FILTER_FEILESIZENAME);
    table_.setBoolean("FILTER_FILEFROMTO", FILTER_FILEFROMTO);
    table_.setInteger("FILTER_FILESIZEFROM", static_cast<std::int32_t>(FILTER_FILESIZEFROM));
    table_.setInteger("FILTER_FILESIZETO", static_cast<std::int32_t>(FILTER_FILESIZETO));
    table_.setInteger("FILTER_FEILESIZEFROMNAME", FILTER_FEILESIZEFROMNAME);
    table_.setInteger("FILTER_FEILESIZETONAME", FILTER_FEILESIZETONAME);
    for (int i = 0; i < 4; ++i)
        table_.setBoolean(kAttrColumns[i], Attributes.Flag(i));
}

// Refresh re-reads the file and re-applies any pending edits to the table only, so the current
// values stay. Its file problem, which is empty when the file read cleanly, replaces the earlier
// one.
const std::string& TSearchFilters::Reload() {
    loadProblem_ = edits_.Refresh().fileProblem;
    return loadProblem_;
}

RowChange TSearchFilters::AppendCurrent() {
    // A size that cannot be stored returns before RowEdits is touched: nothing is recorded, and
    // the RowChange carries only the error.
    if (Status sizes = checkSizes(); !sizes.ok()) {
        RowChange change;
        change.write = std::move(sizes);
        return change;
    }
    RowChange change = edits_.AddAndWrite([this](CatalogTable&) { writeRow(); });
    // The current ID takes the ID the row has after writing, which can differ from the one issued
    // in memory when another program added rows meanwhile.
    ID = change.id;
    return change;
}

RowChange TSearchFilters::UpdateRow(std::int32_t id) {
    if (Status sizes = checkSizes(); !sizes.ok()) {
        RowChange change;
        // The refused ID is kept in the result, so the caller can tell which row the error belongs
        // to.
        change.id = id;
        change.write = std::move(sizes);
        return change;
    }
    return edits_.UpdateAndWrite(id, [this](CatalogTable&) { writeRow(); });
}

RowChange TSearchFilters::DeleteRow(std::int32_t id) { return edits_.DeleteAndWrite(id); }

// Reads whichever row the table is on at the moment, so the caller must position it first with
// locate or goToRecNo.
SearchFilterValues TSearchFilters::readRow(bool rawUnits) const {
    SearchFilterValues v;
    v.FILTER_NAME = table_.asString("FILTER_NAME");
    v.ID = table_.asInteger("ID");
    v.FILTER_ISDATE = table_.asBoolean("FILTER_ISDATE");
    v.FILTER_DATELE = table_.asBoolean("FILTER_DATELE");
    v.FILTER_DATE = table_.asDateTime("FILTER_DATE");
    v.FILTER_DATEFROMTILL = table_.asBoolean("FILTER_DATEFROMTILL");
    v.FILTER_DATEFROM = table_.asDateTime("FILTER_DATEFROM");
    v.FILTER_DATETILL = table_.asDateTime("FILTER_DATETILL");
    v.FILTER_ISTIME = table_.asBoolean("FILTER_ISTIME");
    v.FILTER_TIMELE = table_.asBoolean("FILTER_TIMELE");
    v.FILTER_TIME = table_.asDateTime("FILTER_TIME");
    v.FILTER_TIMEFROMTILL = table_.asBoolean("FILTER_TIMEFROMTILL");
    v.FILTER_TIMEFROM = table_.asDateTime("FILTER_TIMEFROM");
    v.FILTER_TIMETILL = table_.asDateTime("FILTER_TIMETILL");
    v.FILTER_FILESIZESEL = table_.asBoolean("FILTER_FILESIZESEL");
    v.FILTER_FILEML = table_.asBoolean("FILTER_FILEML");
    v.FILTER_FILESIZE = readSize(table_, "FILTER_FILESIZE");
    v.FILTER_FEILESIZENAME = readUnit(table_, "FILTER_FEILESIZENAME", rawUnits);
    v.FILTER_FILEFROMTO = table_.asBoolean("FILTER_FILEFROMTO");
    v.FILTER_FILESIZEFROM = readSize(table_, "FILTER_FILESIZEFROM");
    v.FILTER_FILESIZETO = readSize(table_, "FILTER_FILESIZETO");
    v.FILTER_FEILESIZEFROMNAME = readUnit(table_, "FILTER_FEILESIZEFROMNAME", rawUnits);
    v.FILTER_FEILESIZETONAME = readUnit(table_, "FILTER_FEILESIZETONAME", rawUnits);
    for (int i = 0; i < 4; ++i)
        v.Attributes.SetFlag(i, table_.asBoolean(kAttrColumns[i]));
    return v;
}

bool TSearchFilters::LoadById(std::int32_t id) {
    // On a miss the function returns before any assignment, so the current values keep what they
    // held.
    if (!table_.locate("ID", std::int64_t{id}))
        return false;
    // Units are clamped to 0 to 3 here, so the matching rules never see an unknown unit index.
    static_cast<SearchFilterValues&>(*this) = readRow(false);
    return true;
}

std::optional<TSearchFilters::Description> TSearchFilters::Describe(int n,
                                                                    const DateTimeTexts& texts) {
    // The values are read into a local copy, so moving the table's current row here leaves the
    // current filter values unchanged.
    if (!table_.goToRecNo(n))
        return std::nullopt;
    // Raw units make the description show what is actually stored; an unknown unit then gets no
    // unit name.
    const SearchFilterValues stored = readRow(true);
    return Description{stored.FILTER_NAME, stored.ID, DescriptionOf(stored, texts)};
}

std::string TSearchFilters::DescriptionOf(const SearchFilterValues& v, const DateTimeTexts& texts) {
    std::string d;
    if (v.FILTER_ISDATE)
        d = (v.FILTER_DATELE ? "Date later " : "Date earlier ") + texts.date(v.FILTER_DATE);
    if (v.FILTER_DATEFROMTILL)
        d = "Date from " + texts.date(v.FILTER_DATEFROM) + " till " + texts.date(v.FILTER_DATETILL);
    if (v.FILTER_ISTIME)
        addPart(d, (v.FILTER_TIMELE ? "Time later " : "Time earlier ") + texts.time(v.FILTER_TIME));
    if (v.FILTER_TIMEFROMTILL)
        addPart(d, "Time from " + texts.time(v.FILTER_TIMEFROM) + " till " +
                       texts.time(v.FILTER_TIMETILL));
    // For example, FILESIZESEL with FILEML true, size 10 and unit 1, plus the Hidden flag, gives
    // "File size > 10 KB, File attributes is H".
    if (v.FILTER_FILESIZESEL)
        addPart(d, (v.FILTER_FILEML ? "File size > " : "File size < ") +
                       sizeText(v.FILTER_FILESIZE, v.FILTER_FEILESIZENAME));
    if (v.FILTER_FILEFROMTO)
        addPart(d, "File size from " + sizeText(v.FILTER_FILESIZEFROM, v.FILTER_FEILESIZEFROMNAME) +
                       " to " + sizeText(v.FILTER_FILESIZETO, v.FILTER_FEILESIZETONAME));
    // The letters appear in the order A, H, R, S, not in flag order; ReadOnly with Hidden gives
    // "HR".
    std::string letters;
    if (v.Attributes.Flag(TSearchFilterFileAttr::Archive))
        letters += 'A';
    if (v.Attributes.Flag(TSearchFilterFileAttr::Hidden))
        letters += 'H';
    if (v.Attributes.Flag(TSearchFilterFileAttr::ReadOnly))
        letters += 'R';
    if (v.Attributes.Flag(TSearchFilterFileAttr::System))
        letters += 'S';
    if (!letters.empty())
        addPart(d, "File attributes is " + letters);
    return d;
}

void TSearchFilters::SizeUnitName(int index, std::string& text) {
    static const char* const names[4] = {"B", "KB", "MB", "GB"};
    // The bounds check means an out-of-range index never reads past `names`, and `text` is left as
    // it was.
    if (index >= 0 && index < 4)
        text = names[index];
}

} // namespace ferrisk
