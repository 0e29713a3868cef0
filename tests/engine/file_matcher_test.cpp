// FileMatcher on its own: which files of a listing it picks and in which order (mask passes or
// listing order, archives looked into though the masks did not take them), and how the rules of
// a source change a file's row (its prefix, its date, its attributes).
#include "engine/match/file_matcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrisk {
namespace {

// The entries carry only a name and isFolder false. Select answers with indices into this vector,
// so each case's expected list refers to these positions.
std::vector<DirEntry> listing(std::initializer_list<const char*> names) {
    std::vector<DirEntry> files;
    for (const char* name : names)
        files.push_back({name, false});
    return files;
}

MatchRules ftpLikeRules() {
    MatchRules rules;
    rules.inclusiveFlavour = MaskFlavour::Plain;
    rules.listingOrder = true;
    rules.rowPrefix = "ftp://host";
    rules.listedDates = true;
    rules.attributes = false;
    rules.folderLines = false;
    rules.logUnreadable = true;
    return rules;
}

// Worked example: the inclusive masks "*.log" then "*.txt" give 2, then 0 and 4. With archives on,
// a.zip (1) and e.tar.gz (5) follow. Exclusive masks "*.txt" and "*.zip" leave 2, 3 and 5 in
// listing order, then append archive 1, which the masks had dropped.
TEST(FileMatcherSelect, OrderOfTheFilesAndArchivesTaken) {
    const auto files = listing({"b.txt", "a.zip", "c.log", "README", "d.txt", "e.tar.gz"});
    struct Case {
        const char* what;
        std::vector<std::string> masks;
        bool inclusive;
        bool archives;
        bool ftp;
        std::vector<std::size_t> expected;
    } cases[] = {
        {"a pass per mask, in mask order", {"*.log", "*.txt"}, true, false, false, {2, 0, 4}},
        {"the archives after the mask passes", {"*.log", "*.txt"}, true, true, false,
         {2, 0, 4, 1, 5}},
        {"in listing order every file keeps its place", {"*.log", "*.txt"}, true, true, true,
         {0, 1, 2, 4, 5}},
        {"an archive the masks take is not taken twice", {"*.zip", "*.log"}, true, true, false,
         {1, 2, 5}},
        {"\"*.*\" takes a name without a dot on a share", {"*.*"}, true, false, false,
         {0, 1, 2, 3, 4, 5}},
        {"\"*.*\" needs a dot under the plain rule", {"*.*"}, true, false, true, {0, 1, 2, 4, 5}},
        {"exclusive masks in listing order, then the archives they left out",
         {"*.txt", "*.zip"}, false, true, false, {2, 3, 5, 1}},
        {"a malformed mask takes no file and no archive", {"[ab"}, false, true, false, {}},
    };
    for (const auto& c : cases) {
        MatchOptions options;
        options.masks = c.masks;
        options.masksInclusive = c.inclusive;
        options.archives.enabled = c.archives;
        if (c.ftp)
            options.rules = ftpLikeRules();
        const FileMatcher matcher(options);
        EXPECT_EQ(matcher.Select("/srv/", files), c.expected) << c.what;
    }
}

TEST(FileMatcherSelect, FoldersOnTheExcludingListAreNotTestedNorReported) {
    const auto files = listing({"a.txt", "b.zip"});
    std::vector<std::string> searched;
    MatchOptions options;
    options.masks = {"*.txt"};
    options.archives.enabled = true;
    // The cases show the list entry matching "\\\\host\\Private\\" despite the different case of
    // its letters. That folder yields no indices and is never passed to `searching`.
    options.excludedFolders = {"\\PRIVATE\\"};
    MatchReports reports;
    reports.searching = [&](const std::string& folder) { searched.push_back(folder); };
    const FileMatcher share(options, reports);
    EXPECT_EQ(share.Select("\\\\host\\Private\\", files), std::vector<std::size_t>{});
    EXPECT_EQ(share.Select("\\\\host\\public\\", files), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(searched, std::vector<std::string>{"\\\\host\\public\\"});

    // FTP folders are not on the list and are not reported.
    options.rules = ftpLikeRules();
    const FileMatcher ftp(options, reports);
    // With FTP rules, the same folder name is neither excluded nor reported: `searched` still
    // holds only the public share.
    EXPECT_EQ(ftp.Select("/Private/", files), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(searched.size(), 1u);
}

/// A source whose files are never read: the tests below test no content.
class NamesOnly : public EntrySource {
public:
    // Every listing is empty, and Open always fails with an error status, so any test that reached
    // file content would fail.
    Status List(const std::string&, std::vector<DirEntry>&, const CancelToken*) override {
        return Status::Ok();
    }
    std::unique_ptr<ByteSource> Open(const std::string&, Status& status) override {
        status = Status::Error("not read");
        return nullptr;
    }
    char Separator() const override { return '/'; }
};

TEST(FileMatcherTest, TheRulesOfASourceShapeTheRow) {
    // 2020-01-02 10:20:31: a share shows it to two seconds (10:20:30), an FTP listing as it is.
    const TDateTime listed = EncodeDateTime({2020, 1, 2}, {10, 20, 31});
    NamesOnly source;
    CancelToken cancel;
    for (const bool ftp : {false, true}) {
        MatchOptions options;
        options.masks = {"*.txt"};
        if (ftp)
            options.rules = ftpLikeRules();
        const FileMatcher matcher(options);
        // The fields are name, folder flag, size 12, the listed date-time, and attribute bits.
        DirEntry entry{"a.txt", false, 12, listed, 1 /* read-only */};
        std::vector<ResultRow> emitted;
        const auto row =
            matcher.Test(source, "/pub/", entry, cancel, [&](ResultRow r) { emitted.push_back(r); });
        ASSERT_TRUE(row) << ftp;
        EXPECT_TRUE(emitted.empty()) << "only an archive's rows are emitted";
        EXPECT_EQ(row->filename, ftp ? "ftp://host/pub/a.txt" : "/pub/a.txt");
        EXPECT_EQ(row->size, 12);
        EXPECT_EQ(row->lastWrite, ftp ? listed : EncodeDateTime({2020, 1, 2}, {10, 20, 30}));
        EXPECT_EQ(row->attr.empty(), ftp) << "FTP files have no attributes";
    }
}

TEST(FileMatcherTest, AnAttributeFilterPassesNoFileWithoutAttributes) {
    SearchFilterValues readOnly;
    readOnly.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, true);
    NamesOnly source;
    CancelToken cancel;
    for (const bool ftp : {false, true}) {
        MatchOptions options;
        options.filter = &readOnly;
        if (ftp)
            options.rules = ftpLikeRules();
        const FileMatcher matcher(options);
        DirEntry entry{"a.txt", false, 12, EncodeDate(2020, 1, 2), 1};
        // On a share, the file with its read-only bit passes. Under FTP rules the file has no
        // attributes, so the attribute filter passes nothing; the emit callback is left empty
        // because a plain file emits nothing.
        EXPECT_EQ(matcher.Test(source, "/", entry, cancel, {}).has_value(), !ftp);
    }
}

} // namespace
} // namespace ferrisk
