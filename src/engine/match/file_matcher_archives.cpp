// FileMatcher and archives: an archive that the walk meets is searched as a folder. Its
// entries pass the masks (on their base names), the filter (entry size and date; entries have no
// attributes) and the content test like files, and each match becomes a row that names the
// archive and the entry's way inside it, shown as "<archive>|<entry>". What the archives library skipped gets a "Skipped" log line.
#include "archives/archive_names.h"
#include "archives/archive_walk.h"
#include "catalogues/config.h"
#include "engine/match/file_filter.h"
#include "engine/match/file_matcher.h"
#include "engine/walk/archive_search.h"
#include "engine/walk/local_entry_source.h"

#include <algorithm>

namespace ferrisk {

ArchiveSearchOptions ArchiveSearchOptionsOf(const TConfig* config) {
    ArchiveSearchOptions options;
    if (config && config->SEARCHDOCUMENTS && config->ARCHIVEDEPTH > 0) {
        options.enabled = true;
        options.limits.maxDepth = config->ARCHIVEDEPTH;
    }
    return options;
}

bool FileMatcher::masksTake(std::string_view name) const {
    const bool matchesAny =
        std::any_of(compiledMasks_.begin(), compiledMasks_.end(),
                    [&](const CompiledMask& m) { return m.status() && m.Matches(name); });
    return matchesAny == options_.masksInclusive;
}

void FileMatcher::addArchives(const std::vector<DirEntry>& files,
                              std::vector<std::size_t>& selected) const {
    // Select comes here only for a folder whose files are tested, with well-formed masks: a
    // malformed mask takes no file of the folder, and no entry either.
    if (!options_.archives.enabled)
        return;
    std::vector<bool> taken(files.size(), false);
    for (const std::size_t at : selected)
        taken[at] = true;
    const std::size_t before = selected.size();
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!taken[i] && ArchiveKindOf(files[i].name) != ArchiveKind::None)
            selected.push_back(i);
    // In listing order every file keeps its place; otherwise the archives follow the mask
    // passes.
    if (options_.rules.listingOrder && selected.size() != before)
        std::sort(selected.begin(), selected.end());
}

void FileMatcher::testArchive(EntrySource& source, const std::string& folder, DirEntry& entry,
                              const FileUnderTest& file, const Emit& emit,
                              const CancelToken& cancel) const {
    const MatchRules& rules = options_.rules;
    const SearchFilterValues* filter = options_.filter;
    auto passesFilter = [&](const FilterFile& facts) {
        return rules.attributes ? FilterPasses(filter, facts) : FtpFilterPasses(filter, facts);
    };
    auto makeRow = [](std::string name, std::int64_t size, TDateTime date, std::string attr,
                      std::string relevancy) {
        ResultRow row;
        row.filename = std::move(name);
        row.size = size;
        row.lastWrite = date;
        row.attr = std::move(attr);
        row.relevancy = std::move(relevancy);
        return row;
    };
    // Without a search text the archive is found by its name like any file; with one, its
    // entries are what is searched, as a folder's files are.
    if (!ReadsFiles() && masksTake(entry.name) &&
        passesFilter({file.size, file.date, file.time, file.attrText}))
        emit(makeRow(file.path, file.size, file.date, file.attrText, {}));

    // A local file whose size is known and too small for any archive is not even opened.
    const bool local = dynamic_cast<LocalEntrySource*>(&source) != nullptr;
    if (local && !entry.detailsPending && entry.size < kSmallestArchiveBytes) {
        if (!cancel.IsCancelled())
            skipped(file.path, ArchiveSkipReason(ArchiveSkip::Corrupt, options_.archives.limits,
                                                 kTooShortForArchive));
        return;
    }
    Status opened;
    auto bytes = source.OpenEntry(folder, entry, opened);
    if (!bytes) {
        if (!cancel.IsCancelled())
            skipped(file.path, opened.message());
        return;
    }
    ArchiveWalker::Hooks hooks;
    hooks.entry = [&](const ArchiveEntry& item, ByteSource* content) {
        if (!masksTake(EntryBaseName(item.path)))
            return;
        // Entry dates as the walk shows file dates: to two seconds unless listed as they are.
        // An entry without a date (a single compressed file) has its archive's.
        const std::time_t seconds =
            rules.listedDates ? item.mtime : item.mtime - ((item.mtime % 2) + 2) % 2;
        const TDateTime date = item.hasTime ? FromTimeT(seconds) : file.date;
        const TDateTime time = rules.listedDates ? TimeOf(date) : TimeOfDay(date);
        auto filterPasses = [&](std::int64_t size) {
            return FtpFilterPasses(filter, {size, date, time, {}});
        };
        // The filter first when the size is known; otherwise the size is learnt by reading.
        if (item.size >= 0 && !filterPasses(item.size))
            return;
        std::string relevancy;
        if (ReadsFiles()) {
            if (!content)
                return;          // a nested archive: its entries are tested, not its bytes
            if (reports_.reading)
                reports_.reading(); // rows found before a long archive reach the window
            // A document inside an archive is tested on its text, as one in a folder is.
            const std::string name(EntryBaseName(item.path));
            const DocumentReading reading{name, {}};
            const ContentTestResult result =
                ContentTestSource(*content, options_.content, &cancel, &reading);
            // A failed read is logged by the walker with its reason (a limit, a corrupt entry);
            // a document that cannot be read as one says why here.
            if (!result.status && result.documentSkipped && !result.cancelled &&
                !cancel.IsCancelled())
                skipped(item.rowName, result.status.message());
            if (!result.status || !result.passes)
                return;
            relevancy = result.relevancy;
        }
        // A size the archive does not tell is counted by reading on to the entry's end.
        if (item.size < 0 && content && (options_.rowDetails || filter)) {
            char block[64 * 1024];
            for (ReadResult read = content->Read(block); read.status && read.count > 0;
                 read = content->Read(block)) {
            }
        }
        std::int64_t size = item.size;
        if (size < 0)
            size = content ? content->Size().value_or(0) : 0;
        if (item.size < 0 && !filterPasses(size))
            return;
        ResultRow row = makeRow(item.rowName, size, date, {}, std::move(relevancy));
        row.archive = file.path;
        row.entries = item.steps;
        emit(std::move(row));
    };
    hooks.skipped = [this](const std::string& row, const std::string& why) {
        skipped(row, why);
    };
    ArchiveWalker walker(options_.archives.limits, std::move(hooks), &cancel);
    // A local archive that needs random access is read in place.
    walker.Walk(file.path, *bytes, local ? folder + entry.name : std::string());
}

} // namespace ferrisk
