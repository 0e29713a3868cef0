// FileMatcher: the masks, the filter and the content test of the files a walk lists.
#include "engine/match/file_matcher.h"

#include "base/ascii_case.h"
#include "engine/match/file_filter.h"

#include <algorithm>

namespace ferrisk {
namespace {

/// Passes reads through to another source and calls `onRead` before each.
class WatchedSource : public ByteSource {
public:
    WatchedSource(ByteSource& inner, const std::function<void()>& onRead)
        : inner_(inner), onRead_(onRead) {}
    ReadResult Read(std::span<char> buffer) override {
        if (onRead_)
            onRead_();
        return inner_.Read(buffer);
    }
    std::optional<std::int64_t> Size() const override { return inner_.Size(); }
    std::optional<std::string> LocalPath() const override { return inner_.LocalPath(); }

private:
    ByteSource& inner_;
    const std::function<void()>& onRead_;
};

} // namespace

FileMatcher::FileMatcher(MatchOptions options, MatchReports reports)
    : options_(std::move(options)), reports_(std::move(reports)) {
    for (const auto& mask : options_.masks)
        compiledMasks_.emplace_back(mask, options_.masksInclusive ? options_.rules.inclusiveFlavour
                                                                  : MaskFlavour::Plain);
}

void FileMatcher::skipped(const std::string& path, const std::string& why) const {
    if (reports_.skipped)
        reports_.skipped(path, why);
}

bool FileMatcher::folderExcluded(const std::string& folder) const {
    if (options_.excludedFolders.empty())
        return false;
    const std::string folderUpper = AsciiUpper(folder);
    for (const auto& line : options_.excludedFolders)
        if (folderUpper.find(line) != std::string::npos)
            return true;
    return false;
}

bool FileMatcher::masksMalformed() const {
    return std::any_of(compiledMasks_.begin(), compiledMasks_.end(),
                       [](const CompiledMask& mask) { return !mask.status(); });
}

std::vector<std::size_t> FileMatcher::Select(const std::string& folder,
                                             const std::vector<DirEntry>& files) const {
    std::vector<std::size_t> selected;
    const MatchRules& rules = options_.rules;
    if (rules.folderLines) {
        // Folders on the excluding list are walked but their files are not tested.
        if (folder.empty() || folderExcluded(folder))
            return selected;
        if (reports_.searching)
            reports_.searching(folder);
    }
    // A malformed mask (only plain masks can be) takes no file of the folder.
    if (masksMalformed())
        return selected;
    if (options_.masksInclusive && !rules.listingOrder) {
        // One pass per mask, in mask order; a file an earlier pass took is not tested again.
        std::vector<bool> taken(files.size(), false);
        for (const auto& mask : compiledMasks_)
            for (std::size_t i = 0; i < files.size(); ++i)
                if (!taken[i] && mask.Matches(files[i].name)) {
                    taken[i] = true;
                    selected.push_back(i);
                }
    } else {
        // Each file in listing order: taken when a mask matches it (inclusive), or when none
        // does (exclusive).
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool matchesAny =
                std::any_of(compiledMasks_.begin(), compiledMasks_.end(),
                            [&](const CompiledMask& m) { return m.Matches(files[i].name); });
            if (matchesAny == options_.masksInclusive)
                selected.push_back(i);
        }
    }
    addArchives(files, selected);
    return selected;
}

std::optional<ResultRow> FileMatcher::Test(EntrySource& source, const std::string& folder,
                                           DirEntry& entry, const CancelToken& cancel,
                                           const Emit& emit) const {
    const MatchRules& rules = options_.rules;
    const SearchFilterValues* filter = options_.filter;
    // Size, time and attributes cost a look-up per file (two on a local disk); they are read
    // only when the filter or the rows need them.
    if (entry.detailsPending && (options_.rowDetails || filter) &&
        !source.FillDetails(folder, entry))
        return std::nullopt; // vanished since the folder was listed
    FileUnderTest file;
    file.path = rules.rowPrefix + folder + entry.name;
    file.size = entry.size;
    if (rules.listedDates) {
        file.date = entry.lastWrite;
        file.time = TimeOf(file.date);
    } else {
        file.date = TwoSecondResolution(entry.lastWrite);
        file.time = TimeOfDay(file.date);
    }
    if (options_.archives.enabled && ArchiveKindOf(entry.name) != ArchiveKind::None) {
        if (rules.attributes)
            file.attrText = AttrText(entry.attributes);
        testArchive(source, folder, entry, file, emit, cancel);
        return std::nullopt;
    }
    if (rules.attributes) {
        file.attrText = AttrText(entry.attributes);
        if (!FilterPasses(filter, {file.size, file.date, file.time, file.attrText}))
            return std::nullopt;
    } else if (!FtpFilterPasses(filter, {file.size, file.date, file.time, {}})) {
        return std::nullopt;
    }
    ResultRow row;
    if (ReadsFiles()) {
        Status opened;
        auto bytes = source.OpenEntry(folder, entry, opened);
        // A file that cannot be read is skipped; the folder's other files are still tested.
        if (!bytes) {
            if (rules.logUnreadable && !cancel.IsCancelled())
                skipped(file.path, opened.message());
            return std::nullopt;
        }
        WatchedSource watched(*bytes, reports_.reading);
        const DocumentReading reading{entry.name, {}};
        const ContentTestResult result = ContentTestSource(watched, options_.content, &cancel,
                                                           options_.documents ? &reading : nullptr);
        if (!result.status && (rules.logUnreadable || result.documentSkipped) &&
            !result.cancelled && !cancel.IsCancelled())
            skipped(file.path, result.status.message());
        if (!result.status || !result.passes)
            return std::nullopt;
        row.relevancy = result.relevancy;
    }
    row.filename = std::move(file.path);
    row.size = file.size;
    row.lastWrite = file.date;
    row.attr = std::move(file.attrText);
    return row;
}

} // namespace ferrisk
