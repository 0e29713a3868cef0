// Saving and loading result sets.
#include "engine/results/result_set_file.h"

#include "catalogues/atomic_file.h"
#include "catalogues/data_folder.h"

#include <filesystem>

namespace ferrisk {

std::string SearchResultsFolderPath() {
    return DataFolderPath() + "/Search Results";
}

// A folder that already exists is accepted as it is, and its permissions are left alone.
Status EnsureSearchResultsFolder() {
    const std::filesystem::path folder(SearchResultsFolderPath());
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return Status::Ok();
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Status::Error("Cannot create the folder \"" + folder.string() +
                             "\": " + ec.message());
    // Sets owner-only access (0700) on the final folder just made. The outcome of this step does
    // not change the status returned.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    return Status::Ok();
}

// For example, "results" becomes "results.srd" and "a.csv" stays as it is. "dir/" has no file
// name, so it is returned unchanged.
std::string WithResultSetExtension(const std::string& path) {
    const std::filesystem::path p(path);
    if (p.has_filename() && !p.has_extension())
        return path + kResultSetExtension;
    return path;
}

// The store's own error is prefixed with the path being written.
Status SaveResultSet(const ResultStore& results, const std::string& path) {
    if (Status s = results.SaveCsv(path); !s)
        return Status::Error("Cannot write \"" + path + "\": " + s.message());
    return Status::Ok();
}

// Read errors come back as they are; only parse errors are prefixed with the path.
Status LoadResultSet(ResultStore& results, const std::string& path) {
    std::string bytes;
    if (Status s = ReadWholeFile(path, bytes); !s)
        return s;
    // A table file of another kind (tasks.tbl, a catalogue) has no Filename column.
    if (Status s = results.LoadCsv(bytes); !s)
        return Status::Error("\"" + path + "\" is not a saved result set: " + s.message());
    return Status::Ok();
}

} // namespace ferrisk
