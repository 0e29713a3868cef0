// TShareInfo: one share of a computer as the share listing reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferrisk {

/// Share types in the system's numbering; the special-share flag marks administrative shares.
constexpr std::int32_t kShareDisk = 0;
constexpr std::int32_t kSharePrinter = 1;
constexpr std::int32_t kShareDevice = 2;
constexpr std::int32_t kShareIpc = 3;
constexpr std::int32_t kShareSpecial = INT32_MIN; ///< 0x80000000

/// One share of a computer.
struct TShareInfo {
    std::string ShareName;
    std::int32_t ShareType = kShareDisk; ///< with the special-share flag where it applies
    std::string ShareRemark;
};

/// The shares of a computer, in the order listed.
using TArrShareInfo = std::vector<TShareInfo>;

} // namespace ferrisk
