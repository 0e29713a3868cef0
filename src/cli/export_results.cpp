// ferrisk-cli's --export FILE.
#include "cli/export_results.h"

#include "engine/results/result_export.h"
#include "engine/results/result_set_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace ferrisk::cli {
namespace {

// Lowercases the extension before comparing it, so the case of the extension in the path does not
// matter.
bool isResultSet(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == kResultSetExtension;
}

} // namespace

// An empty path passes, so a search without --export is never refused here. Otherwise the path
// must be a result set or a kind that ExportKindOf recognises.
Status CheckExportPath(const std::string& path) {
    if (path.empty() || isResultSet(path) || ExportKindOf(path) != ExportKind::None)
        return Status::Ok();
    return Status::Error("--export: '" + path +
                         "' names no known kind of file (use .csv, .xlsx, .xls, .html or .srd)");
}

Status ExportResults(const ResultStore& results, const std::string& path) {
    // Checks the path again, so an unknown kind fails even if CheckExportPath was never called. An
    // empty path returns the Ok status without writing anything.
    if (Status s = CheckExportPath(path); !s || path.empty())
        return s;
    // Result sets are saved as they are. Every other kind is first turned into one sheet of the
    // results table.
    if (isResultSet(path))
        return SaveResultSet(results, path);
    return ExportSheetToFile(ResultsTableSheet(results), path);
}

} // namespace ferrisk::cli
