// The values of one search filter: the conditions on a file's date, time of day, size and
// attributes. TSearchFilters keeps one set as its current values; the matching rules read them.
#pragma once

#include "catalogues/date_time.h"

#include <array>
#include <cstdint>
#include <string>

namespace ferrisk {

/// The attribute condition: flags in the order ReadOnly (0), Archive (1), Hidden (2), System (3).
class TSearchFilterFileAttr {
public:
    enum Index { ReadOnly = 0, Archive = 1, Hidden = 2, System = 3 };
    /// Sets the flag of `index`; any other index is ignored.
    void SetFlag(int index, bool value) {
        if (index >= 0 && index < 4)
            flags_[static_cast<std::size_t>(index)] = value;
    }
    bool Flag(int index) const {
        return index >= 0 && index < 4 && flags_[static_cast<std::size_t>(index)];
    }
    bool AnySet() const { return flags_[0] || flags_[1] || flags_[2] || flags_[3]; }
    bool operator==(const TSearchFilterFileAttr&) const = default;

private:
    std::array<bool, 4> flags_{};
};

/// Unit index of a filter size: 0 bytes, 1 KB, 2 MB, 3 GB.
std::int64_t SizeUnitFactor(int unitIndex);

/// Current values of a search filter (names as the filter table's columns).
struct SearchFilterValues {
    std::string FILTER_NAME;
    std::int32_t ID = 0;
    bool FILTER_ISDATE = false;
    bool FILTER_DATELE = true;
    TDateTime FILTER_DATE = 0;
    bool FILTER_DATEFROMTILL = false;
    TDateTime FILTER_DATEFROM = 0;
    TDateTime FILTER_DATETILL = 0;
    bool FILTER_ISTIME = false;
    bool FILTER_TIMELE = true;
    TDateTime FILTER_TIME = 0;
    bool FILTER_TIMEFROMTILL = false;
    TDateTime FILTER_TIMEFROM = 0;
    TDateTime FILTER_TIMETILL = 0;
    bool FILTER_FILESIZESEL = false;
    bool FILTER_FILEML = false;
    std::int64_t FILTER_FILESIZE = 0;
    int FILTER_FEILESIZENAME = 0;
    bool FILTER_FILEFROMTO = false;
    std::int64_t FILTER_FILESIZEFROM = 0;
    std::int64_t FILTER_FILESIZETO = 0;
    int FILTER_FEILESIZEFROMNAME = 0;
    int FILTER_FEILESIZETONAME = 0;
    TSearchFilterFileAttr Attributes;
};

} // namespace ferrisk
