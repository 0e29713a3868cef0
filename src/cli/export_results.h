// ferrisk-cli's --export FILE: after a search, the results written as a file of the kind its
// extension names, the same files the desktop application exports and saves.
#pragma once

#include "base/status.h"
#include "engine/results/result_store.h"

#include <string>

namespace ferrisk::cli {

/// Checks, before a search starts, that `path` names a kind of export: ".csv" (";"-separated),
/// ".xls" or ".xlsx" (an Excel workbook), ".html" (one table) or ".srd" (a saved result set).
/// An empty path (no --export) is fine.
Status CheckExportPath(const std::string& path);

/// Writes every row of `results` to `path` in the kind its extension names. CSV, workbook and
/// HTML hold the columns Filename, Size (bytes), Date (YYYY-MM-DD), Time, Attributes and
/// Relevancy; ".srd" holds the results table in the CSV table layout. An empty table gives a
/// file with the header alone. An empty path writes nothing.
Status ExportResults(const ResultStore& results, const std::string& path);

} // namespace ferrisk::cli
