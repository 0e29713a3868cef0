// Size units of search filters.
#include "catalogues/search_filter_values.h"

namespace ferrisk {

std::int64_t SizeUnitFactor(int unitIndex) {
    switch (unitIndex) {
    case 1:
        return 1024;
    case 2:
        return 1024 * 1024;
    case 3:
        return 1024 * 1024 * 1024;
    default:
        // Index 0 and anything else count in bytes, as an out-of-range unit loads as bytes.
        return 1;
    }
}

} // namespace ferrisk
