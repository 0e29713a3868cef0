// The order of kept results by their paths, for sorting a million rows in a blink: ranks of the
// paths by a locale's collation, made from sort keys kept together in one block of memory.
#pragma once

#include "engine/results/result_store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ferrisk {

/// The rank of each stored row's path: equal paths share a rank, and ranks follow the collation
/// of `locale` (an ICU locale name such as "de_DE"), with case and accents, punctuation not
/// ignored. An empty `locale` or "C" orders the paths by their bytes.
std::vector<std::uint32_t> PathRanks(const ResultStore& store, const std::string& locale);

} // namespace ferrisk
