// TSearchFilters: the catalogue of named search filters (filters.tbl) together with one filter's
// values in memory, which the filter dialogs fill and the matching rules read.
#pragma once

#include "catalogues/catalog_table.h"
#include "catalogues/date_time.h"
#include "catalogues/row_change.h"
#include "catalogues/row_edits.h"
#include "catalogues/search_filter_values.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ferrisk {

/// How filter descriptions write dates and times: "dd/mm/yyyy" and "hh:mm:ss" unless the caller
/// gives the formats of the user's locale (the desktop does).
struct FilterDateTimeTexts {
    std::function<std::string(TDateTime)> date = FormatDateDMY;
    std::function<std::string(TDateTime)> time = FormatTimeHMS;
};

/// The filter catalogue. Its current values are the SearchFilterValues it derives from; they
/// change only by Reset, LoadById and direct assignment, and reach the table only through
/// AppendCurrent or UpdateRow. Every change to the table is written to filters.tbl at once,
/// applied onto the rows the file holds at that moment (see RowEdits), so filters other programs
/// added meanwhile stay and show. Sizes are kept as 32-bit signed numbers in the file. One thread
/// per object.
class TSearchFilters : public SearchFilterValues {
public:
    /// Name, ID and description text of a stored filter.
    struct Description {
        std::string name;
        std::int32_t id = -1;
        std::string text;
    };

    /// The table file in the Database folder.
    static constexpr std::string_view kFileName = "filters.tbl";

    /// Resets the current values (dates and times from `clock`) and loads filters.tbl from the
    /// Database folder. A file that cannot be read is moved aside; see LoadProblem.
    explicit TSearchFilters(std::function<TDateTime()> clock = Now);
    TSearchFilters(const TSearchFilters&) = delete;
    TSearchFilters& operator=(const TSearchFilters&) = delete;
    /// Frees the table; does not write the file.
    ~TSearchFilters() = default;

    /// Empty when filters.tbl was read or did not exist; otherwise what was wrong with it.
    const std::string& LoadProblem() const { return loadProblem_; }
    /// Reads filters.tbl again, so that filters other programs wrote meanwhile show; the current
    /// values stay as they are. Gives LoadProblem.
    const std::string& Reload();

    /// Number of stored filters.
    int Count() const;
    /// Sets every current value to its reset value: flags off (the "later" choices on), sizes 0
    /// in bytes, no attributes, empty name, every date and time "now" from the clock; ID stays.
    void Reset();

    /// Appends the current values as a new row, makes its ID the current ID and writes the file;
    /// the ID is one the file has never issued. A size outside the 32-bit signed range is refused
    /// with an error and nothing changes.
    RowChange AppendCurrent();
    /// Writes the current values into the row with `id` and writes the file. An ID that is not
    /// stored (here, or in the file any more) changes nothing (`found` false); sizes as for
    /// AppendCurrent.
    RowChange UpdateRow(std::int32_t id);
    /// Deletes the row with `id` and writes the file; an ID that is not stored changes nothing
    /// (`found` false).
    RowChange DeleteRow(std::int32_t id);
    /// Copies the row with `id` into the current values: sizes widened from 32 bits, a unit index
    /// outside 0 to 3 taken as 0. Returns false and leaves the current values as they were when
    /// no row has that ID (for example an active filter deleted in the filters window).
    bool LoadById(std::int32_t id);

    /// How descriptions write dates and times.
    using DateTimeTexts = FilterDateTimeTexts;

    /// Name, ID and description of the filter at record number `n` (1-based, ID order); nothing
    /// when there is no such row. The current values are not changed.
    std::optional<Description> Describe(int n, const DateTimeTexts& texts = {});

    /// The description text of a set of filter values: each condition that is on, in the order
    /// date, time, size, attributes, joined with ", "; empty when no condition is on. Dates and
    /// times as `texts` writes them, sizes decimal numbers with their unit name.
    static std::string DescriptionOf(const SearchFilterValues& values,
                                     const DateTimeTexts& texts = {});

    /// Sets `text` to "B", "KB", "MB" or "GB" for the unit index 0 to 3; any other index leaves
    /// `text` as it was.
    static void SizeUnitName(int index, std::string& text);

private:
    // Reads the current table row; `rawUnits` keeps unit indexes outside 0 to 3 as stored.
    SearchFilterValues readRow(bool rawUnits) const;
    Status checkSizes() const;
    void writeRow();

    std::function<TDateTime()> clock_;
    CatalogTable table_;
    RowEdits edits_{table_};
    std::string loadProblem_;
};

} // namespace ferrisk
