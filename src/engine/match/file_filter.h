// The filter test: whether a file's size, last-write date and time, time of day and attributes
// meet the criteria of the run's active search filter.
#pragma once

#include "catalogues/date_time.h"
#include "catalogues/search_filter_values.h"

#include <cstdint>
#include <string>

namespace ferrisk {

/// What the filter test looks at of one file.
struct FilterFile {
    std::int64_t size = 0;   ///< size in bytes
    TDateTime dateTime = 0;  ///< last-write date and time, local time
    TDateTime timeOfDay = 0; ///< the time of day of `dateTime` (whole seconds)
    std::string attrText;    ///< attribute letters ("AHR", ...); empty when the file has none
};

/// The filter test of a share or local file. `activeFilter` is the run's active filter, or null
/// when the run has none (then every file passes). Every criterion that is switched on must hold,
/// with strict comparisons, and at least one criterion must be on: a filter with no criterion on
/// passes no file. Date bounds count from the midnight that begins their day.
bool FilterPasses(const SearchFilterValues* activeFilter, const FilterFile& file);

/// The filter test of an FTP file: as FilterPasses, but an FTP file has no attributes, so the
/// attribute criterion is neither tested nor counted as switched on; a filter whose only
/// criterion is on attributes passes no FTP file.
bool FtpFilterPasses(const SearchFilterValues* activeFilter, const FilterFile& file);

} // namespace ferrisk
