// FileMatcher: which files of a walk are found. It picks the files of a listed folder that the
// masks take (and the archives to look into), then tests each one with the filter and the
// content test, and makes its result row. Archives are searched as folders
// (file_matcher_archives.cpp). It holds no thread, connection or log of its own: what it has to
// tell goes to the reports its owner gives it, on any walker's thread.
#pragma once

#include "catalogues/search_filter_values.h"
#include "engine/match/content_test.h"
#include "engine/match/mask_match.h"
#include "engine/results/results_table.h"
#include "engine/walk/archive_search.h"
#include "engine/walk/entry_source.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// How the files of one kind of source are matched: shares and local folders (the defaults) on
/// one side, FTP servers on the other.
struct MatchRules {
    /// The flavour of inclusive masks; exclusive masks always follow the plain rule.
    MaskFlavour inclusiveFlavour = MaskFlavour::Enumeration;
    /// Files in listing order, inclusive masks tried one after the other on each file.
    /// Otherwise inclusive masks one pass each over the folder's files.
    bool listingOrder = false;
    /// Put in front of a file's path in its row ("ftp://host").
    std::string rowPrefix;
    /// Dates as the listing gives them; otherwise to two-second resolution.
    bool listedDates = false;
    /// The filter's attribute criterion applies (FTP files have no attributes).
    bool attributes = true;
    /// The excluding list applies to folders, and each folder whose files are tested is
    /// reported (its "Search in" log line).
    bool folderLines = true;
    /// A file that cannot be read is reported as skipped.
    bool logUnreadable = false;
};

/// What files a run looks for, filled by whoever starts the worker.
struct MatchOptions {
    std::vector<std::string> masks;
    bool masksInclusive = true;
    /// The content test; an empty search text tests no content.
    ContentCriteria content;
    /// Documents are tested on their text.
    bool documents = false;
    ArchiveSearchOptions archives;
    /// The active filter; null: every file passes. Not owned.
    const SearchFilterValues* filter = nullptr;
    /// The rows show size, date and attributes: a source reads them even without a filter.
    bool rowDetails = true;
    /// Folders whose upper-case path contains one of these (upper case) are walked, but their
    /// files are not tested (the excluding list). Applies only under `rules.folderLines`.
    std::vector<std::string> excludedFolders;
    MatchRules rules;
};

/// What a matcher tells its owner; any walker's thread, several at once. Each may be empty.
struct MatchReports {
    /// The files of `folder` are about to be tested.
    std::function<void(const std::string& folder)> searching;
    /// `path` (a file, or an entry of an archive) is left out on its own, for `why`.
    std::function<void(const std::string& path, const std::string& why)> skipped;
    /// Before every block a content test reads, so that a long file holds nothing back.
    std::function<void()> reading;
};

class FileMatcher {
public:
    using Emit = std::function<void(ResultRow)>;

    explicit FileMatcher(MatchOptions options, MatchReports reports = {});

    const MatchOptions& Options() const { return options_; }
    /// Whether each test reads the file (a content test).
    bool ReadsFiles() const { return !options_.content.searchText.empty(); }

    /// The files of listed `folder` that the masks take, and the archives to look into when
    /// archives are searched, as positions in `files` in the order their rows must have.
    std::vector<std::size_t> Select(const std::string& folder,
                                    const std::vector<DirEntry>& files) const;

    /// The filter and content test of `entry` of `folder`, read through `source` when its
    /// content is tested: the file's row when it is found. An archive gives its rows (its own
    /// when its name is found, then its entries') to `emit` in that order and returns nothing.
    std::optional<ResultRow> Test(EntrySource& source, const std::string& folder, DirEntry& entry,
                                  const CancelToken& cancel, const Emit& emit) const;

private:
    /// The file under test.
    struct FileUnderTest {
        std::string path;
        std::int64_t size = 0;
        TDateTime date = 0; ///< last-write date and time (two-second resolution unless listed)
        TDateTime time = 0; ///< its time of day
        std::string attrText;
    };

    bool folderExcluded(const std::string& folder) const;
    bool masksMalformed() const;
    void skipped(const std::string& path, const std::string& why) const;

    // Archives searched as folders (file_matcher_archives.cpp): whether the masks take a name,
    // the archives of a folder that are walked though the masks did not take them, and the test
    // of an archive (its own row when found by name, then its entries).
    bool masksTake(std::string_view name) const;
    void addArchives(const std::vector<DirEntry>& files, std::vector<std::size_t>& selected) const;
    void testArchive(EntrySource& source, const std::string& folder, DirEntry& entry,
                     const FileUnderTest& file, const Emit& emit, const CancelToken& cancel) const;

    MatchOptions options_;
    MatchReports reports_;
    std::vector<CompiledMask> compiledMasks_; // rules.inclusiveFlavour when inclusive, else Plain
};

} // namespace ferrisk
