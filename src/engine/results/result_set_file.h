// Saved result sets ("Search Results Data", .srd files): a results table written in the CSV table
// layout, the same as the result files of scheduled tasks and ferrisk-cli's CSV output, kept by
// default in the "Search Results" folder of the data folder.
#pragma once

#include "base/status.h"
#include "engine/results/result_store.h"

#include <string>

namespace ferrisk {

/// The extension of saved result sets, with its dot.
inline constexpr char kResultSetExtension[] = ".srd";

/// DataRoot + "/Ferrisk/Search Results".
std::string SearchResultsFolderPath();

/// Creates the "Search Results" folder and any missing parent (mode 0700 for new folders).
Status EnsureSearchResultsFolder();

/// `path` with ".srd" added when its file name has no extension.
std::string WithResultSetExtension(const std::string& path);

/// Writes every kept result to `path` in the CSV table layout, replacing the file atomically.
Status SaveResultSet(const ResultStore& results, const std::string& path);

/// Reads a file in the CSV table layout into `results`, replacing its rows. The file must hold a
/// "Filename" column; columns the results layout does not know are left out and missing ones
/// stay empty. On failure `results` is unchanged.
Status LoadResultSet(ResultStore& results, const std::string& path);

} // namespace ferrisk
