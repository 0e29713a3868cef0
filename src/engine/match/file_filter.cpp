// The filter test over the active search filter's values.
#include "engine/match/file_filter.h"

#include <cmath>
#include <limits>

namespace ferrisk {

namespace {

// Date-times are compared as whole milliseconds, so a file exactly at a bound compares equal
// however the two values were computed.
std::int64_t Millis(TDateTime value) {
    return std::llround(value * static_cast<double>(kMsPerDay));
}

std::int64_t DayStart(TDateTime value) {
    return Millis(DateOf(value));
}

std::int64_t TimeOfDayMillis(TDateTime value) {
    return Millis(TimeOf(value));
}

// The byte count of a filter size: number × unit factor. Stored numbers are 32-bit, so the product
// fits; a larger value set in memory saturates instead of overflowing.
std::int64_t Bytes(std::int64_t number, int unit) {
    std::int64_t out;
    if (__builtin_mul_overflow(number, SizeUnitFactor(unit), &out))
        return number < 0 ? std::numeric_limits<std::int64_t>::min()
                          : std::numeric_limits<std::int64_t>::max();
    return out;
}

// Letter bits of an attribute text; -1 when it holds anything but the four letters.
int AttributeBits(const std::string& text) {
    int bits = 0;
    for (char c : text) {
        switch (c) {
        case 'R':
            bits |= 1;
            break;
        case 'A':
            bits |= 2;
            break;
        case 'H':
            bits |= 4;
            break;
        case 'S':
            bits |= 8;
            break;
        default:
            return -1;
        }
    }
    return bits;
}

int WantedAttributeBits(const TSearchFilterFileAttr& attr) {
    return (attr.Flag(TSearchFilterFileAttr::ReadOnly) ? 1 : 0) |
           (attr.Flag(TSearchFilterFileAttr::Archive) ? 2 : 0) |
           (attr.Flag(TSearchFilterFileAttr::Hidden) ? 4 : 0) |
           (attr.Flag(TSearchFilterFileAttr::System) ? 8 : 0);
}

bool Passes(const SearchFilterValues* filter, const FilterFile& file, bool withAttributes) {
    if (filter == nullptr)
        return true;
    const SearchFilterValues& f = *filter;
    bool anyOn = false;

    const std::int64_t when = Millis(file.dateTime);
    if (f.FILTER_ISDATE) {
        anyOn = true;
        const std::int64_t bound = DayStart(f.FILTER_DATE);
        if (f.FILTER_DATELE ? !(when > bound) : !(when < bound))
            return false;
    }
    if (f.FILTER_DATEFROMTILL) {
        anyOn = true;
        if (!(DayStart(f.FILTER_DATEFROM) < when && when < DayStart(f.FILTER_DATETILL)))
            return false;
    }

    const std::int64_t time = TimeOfDayMillis(file.timeOfDay);
    if (f.FILTER_ISTIME) {
        anyOn = true;
        const std::int64_t bound = TimeOfDayMillis(f.FILTER_TIME);
        if (f.FILTER_TIMELE ? !(time > bound) : !(time < bound))
            return false;
    }
    if (f.FILTER_TIMEFROMTILL) {
        anyOn = true;
        if (!(TimeOfDayMillis(f.FILTER_TIMEFROM) < time &&
              time < TimeOfDayMillis(f.FILTER_TIMETILL)))
            return false;
    }

    if (f.FILTER_FILESIZESEL) {
        anyOn = true;
        const std::int64_t threshold = Bytes(f.FILTER_FILESIZE, f.FILTER_FEILESIZENAME);
        if (f.FILTER_FILEML ? !(file.size > threshold) : !(file.size < threshold))
            return false;
    }
    if (f.FILTER_FILEFROMTO) {
        anyOn = true;
        const std::int64_t from = Bytes(f.FILTER_FILESIZEFROM, f.FILTER_FEILESIZEFROMNAME);
        const std::int64_t to = Bytes(f.FILTER_FILESIZETO, f.FILTER_FEILESIZETONAME);
        if (!(from < file.size && file.size < to))
            return false;
    }

    if (withAttributes && f.Attributes.AnySet()) {
        anyOn = true;
        // Exactly the letters of the wanted attributes, in any order; an empty text never passes.
        if (AttributeBits(file.attrText) != WantedAttributeBits(f.Attributes))
            return false;
    }

    return anyOn;
}

} // namespace

bool FilterPasses(const SearchFilterValues* activeFilter, const FilterFile& file) {
    return Passes(activeFilter, file, true);
}

bool FtpFilterPasses(const SearchFilterValues* activeFilter, const FilterFile& file) {
    return Passes(activeFilter, file, false);
}

} // namespace ferrisk
