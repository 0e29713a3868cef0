// Archives as folders: each kind's entries and their names, nesting and its depth, the limits
// against bombs and their reasons, encrypted, hostile and corrupt archives, temporary copies and
// stopping.
#include "archives/archive_names.h"
#include "archives/archive_walk.h"
#include "engine/walk/file_byte_source.h"
#include "memory_byte_source.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Pair;

// Each fixture entry meant to be found holds this text, and tests look for it only as a substring,
// so other words around it in a fixture do not matter.
constexpr const char* kNeedle = "the hidden needle";

// Both walk modes start from this full path: the local walk opens it as a file, and the streamed
// walk reads its bytes whole into memory.
std::string archiveFixture(const std::string& name) {
    return test::fixture("archives/" + name).string();
}

/// What a walk met: the row names of entries with their text (read whole, or "<name only>"
/// when offered without content), and the skips with their reasons.
struct WalkRecord {
    // A std::map, so iteration goes in row-name order; ElementsAre comparisons on it depend on
    // that order. A second entry with the same row name overwrites the first.
    std::map<std::string, std::string> entries;
    // Kept in the order the skip hook fired, so a reason reported twice shows up as two elements
    // and fails the "each once" checks.
    std::vector<std::pair<std::string, std::string>> skipped;
    std::map<std::string, ArchiveEntry> details;
    // Set from Walk's return value.
    bool complete = false;
};

// Reads 4096-byte blocks until a read returns zero bytes. A failed read does not stop the test: it
// appends a "<failed: ...>" marker to the text read so far, and the mismatch then shows in the
// entry comparison.
std::string readAll(ByteSource& source) {
    std::string text;
    char block[4096];
    while (true) {
        const ReadResult read = source.Read(block);
        // The status is checked before the count, so a failing read that also returns zero bytes
        // is reported as a failure, not as a clean end.
        if (!read.status)
            return text + "<failed: " + read.status.message() + ">";
        if (read.count == 0)
            return text;
        text.append(block, read.count);
    }
}

/// Walker hooks of an entry callback and a skip callback (either may be null).
ArchiveWalker::Hooks hooksOf(std::function<void(const ArchiveEntry&, ByteSource*)> entry,
                             std::function<void(const std::string&, const std::string&)> skipped) {
    // Hooks not set here, such as asFile, stay default-constructed.
    ArchiveWalker::Hooks hooks;
    hooks.entry = std::move(entry);
    hooks.skipped = std::move(skipped);
    return hooks;
}

/// Walks the fixture `name` (kept in tests/fixtures/archives) as a local file, or read front
/// to back from memory when `streamed`.
WalkRecord walkFixture(const std::string& name, ArchiveLimits limits = {}, bool streamed = false,
                       const CancelToken* cancel = nullptr) {
    WalkRecord record;
    ArchiveWalker::Hooks hooks;
    // A null content pointer means the walker offers the entry by name only. A nested archive is
    // one such case, and it is recorded as "<name only>".
    hooks.entry = [&](const ArchiveEntry& entry, ByteSource* content) {
        record.entries[entry.rowName] = content ? readAll(*content) : "<name only>";
        record.details[entry.rowName] = entry;
    };
    hooks.skipped = [&](const std::string& row, const std::string& why) {
        record.skipped.emplace_back(row, why);
    };
    // The walker is built per call, so limits and hook state never carry over from one fixture to
    // the next.
    ArchiveWalker walker(limits, hooks, cancel);
    const std::string path = archiveFixture(name);
    // The streamed walk passes no path to Walk, so the walker sees only the bytes in order; the
    // local walk also passes the file's path.
    if (streamed) {
        test::MemoryByteSource source(test::readFile(path), 1000, false);
        record.complete = walker.Walk(name, source);
    } else {
        FileByteSource source;
        EXPECT_TRUE(source.Open(path).ok());
        record.complete = walker.Walk(name, source, path);
    }
    return record;
}

// The last path component decides the kind, without regard to case. A ".tar" before a compressor
// suffix, or ".tgz", gives Tar, while a compressor suffix alone gives Compressed. A bare ".zip",
// an extension that is not last, and a ".zip" folder in the path all give None.
TEST(ArchiveNames, KindsByExtension) {
    const std::pair<const char*, ArchiveKind> cases[] = {
        {"a.zip", ArchiveKind::Zip},        {"/x/A.ZIP", ArchiveKind::Zip},
        {"a.7z", ArchiveKind::SevenZip},    {"a.tar", ArchiveKind::Tar},
        {"a.tar.gz", ArchiveKind::Tar},     {"a.TGZ", ArchiveKind::Tar},
        {"a.tar.bz2", ArchiveKind::Tar},    {"a.tar.xz", ArchiveKind::Tar},
        {"a.tar.zst", ArchiveKind::Tar},    {"a.txt.gz", ArchiveKind::Compressed},
        {"a.bz2", ArchiveKind::Compressed}, {"a.xz", ArchiveKind::Compressed},
        {"a.zst", ArchiveKind::Compressed}, {".zip", ArchiveKind::None},
        {"a.zip.txt", ArchiveKind::None},   {"zip", ArchiveKind::None},
        {"a.docx", ArchiveKind::None},      {"dir.zip/file", ArchiveKind::None},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(ArchiveKindOf(name), kind) << name;
}

// Backslashes count as separators and ".." steps are dropped instead of climbing, so
// "a\..\..\back.txt" becomes "a/back.txt". "|" and tabs become "_". A name that cleans away to
// nothing yields "".
TEST(ArchiveNames, EntryNamesAreCleanedOfEveryWayOut) {
    const std::pair<const char*, const char*> cases[] = {
        {"docs/a.txt", "docs/a.txt"},
        {"../evil.txt", "evil.txt"},
        {"/abs.txt", "abs.txt"},
        {"a\\..\\..\\back.txt", "a/back.txt"},
        {"./x//y/./z", "x/y/z"},
        {"x|y.txt", "x_y.txt"},
        {"tab\there", "tab_here"},
        {"../..", ""},
        {"/", ""},
        {"", ""},
    };
    for (const auto& [stored, cleaned] : cases)
        EXPECT_EQ(CleanEntryPath(stored), cleaned) << stored;
    // The directory and the compressor suffix are removed, ignoring case. When nothing is left, as
    // with ".gz", the name "data" is used.
    EXPECT_EQ(CompressedEntryName("/d/notes.txt.GZ"), "notes.txt");
    EXPECT_EQ(CompressedEntryName(".gz"), "data");
}

// Each location is a file plus steps of stored name and number. The shown name joins the file and
// each step's cleaned name with "|", and the copy name is the last step's cleaned base name. A
// location with no steps shows the file name unchanged and has no copy name.
TEST(ArchiveNames, ShownNamesComeFromTheLocationAndAreNeverReadBack) {
    const struct {
        ItemLocation location;
        const char* shown;
        const char* copyName; // what a copy of the entry is named
    } cases[] = {
        {{"/d/a.zip", {{"x/y.txt", 0}}}, "/d/a.zip|x/y.txt", "y.txt"},
        {{"/d/a.zip", {{"./docs/../r.txt", 4}}}, "/d/a.zip|docs/r.txt", "r.txt"},
        {{"/d/a.zip", {{"inner.tar", 1}, {"x/y.txt", 0}}}, "/d/a.zip|inner.tar|x/y.txt", "y.txt"},
        {{"/d/a.zip", {{"a|b", 2}}}, "/d/a.zip|a_b", "a_b"},
        // The one entry of a compressed file is named after the file, also when nested.
        {{"/d/notes.txt.gz", {{"data", 0}}}, "/d/notes.txt.gz|notes.txt", "notes.txt"},
        {{"/d/a.zip", {{"in/n.log.xz", 3}, {"data", 0}}}, "/d/a.zip|in/n.log.xz|n.log", "n.log"},
        // A "|" in the file's own name stays part of it.
        {{"ftp://h/a|b.zip", {{"c.txt", 0}}}, "ftp://h/a|b.zip|c.txt", "c.txt"},
        {{"/d/a.zip|b", {}}, "/d/a.zip|b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(ShownName(c.location), c.shown);
        EXPECT_EQ(EntryCopyName(c.location), c.copyName);
        // IsEntry must match exactly "has at least one step", whatever the file name contains.
        EXPECT_EQ(c.location.IsEntry(), !c.location.entries.empty());
    }
}

// Every kind is read locally and streamed. Each must give exactly its two entries, complete and
// with no skips; top-level entries sit at depth 1.
TEST(ArchiveWalk, EveryKindGivesItsEntriesWithNameSizeAndDate) {
    const std::string text = "first line\nsecond line holds the hidden needle here\nlast line\n";
    for (const char* name : {"plain.zip", "stored.zip", "plain.7z", "plain.tar", "plain.tar.gz",
                             "plain.tar.bz2", "plain.tar.xz", "plain.tar.zst"}) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (streamed ? " streamed" : " local"));
            const WalkRecord record = walkFixture(name, {}, streamed);
            EXPECT_TRUE(record.complete);
            EXPECT_THAT(record.skipped, IsEmpty());
            const std::string row = std::string(name) + "|docs/hello.txt";
            EXPECT_THAT(record.entries,
                        ElementsAre(Pair(row, text), Pair(std::string(name) + "|docs/other.txt",
                                                          "nothing to see\n")));
            const ArchiveEntry& entry = record.details.at(row);
            EXPECT_EQ(entry.path, "docs/hello.txt");
            EXPECT_EQ(entry.size, static_cast<std::int64_t>(text.size()));
            EXPECT_EQ(entry.depth, 1);
            ASSERT_TRUE(entry.hasTime);
            // ZIP keeps local time without a zone, the others UTC: each within a day.
            EXPECT_NEAR(static_cast<double>(entry.mtime), 1715941800.0, 14 * 3600.0);
        }
    }
}

// Each single compressed file yields exactly one entry, named after the file with its compressor
// suffix removed.
TEST(ArchiveWalk, SingleCompressedFilesHoldOneEntryNamedAfterThem) {
    for (const char* name : {"hello.txt.gz", "hello.txt.bz2", "hello.txt.xz", "hello.txt.zst"}) {
        SCOPED_TRACE(name);
        const WalkRecord record = walkFixture(name);
        EXPECT_TRUE(record.complete);
        ASSERT_EQ(record.entries.size(), 1u);
        EXPECT_EQ(record.entries.begin()->first, std::string(name) + "|hello.txt");
        EXPECT_THAT(record.entries.begin()->second, HasSubstr(kNeedle));
    }
}

// The nested tar.gz is itself reported, without content, and then its own entry follows at depth
// 2. The outer ZIP's plain entry is still read normally.
TEST(ArchiveWalk, NestedArchivesAreWalkedInTurn) {
    const WalkRecord record = walkFixture("nested.zip");
    EXPECT_TRUE(record.complete);
    EXPECT_THAT(record.skipped, IsEmpty());
    ASSERT_EQ(record.entries.count("nested.zip|inner.tar.gz|deep/inner.txt"), 1u);
    EXPECT_THAT(record.entries.at("nested.zip|inner.tar.gz|deep/inner.txt"), HasSubstr(kNeedle));
    EXPECT_EQ(record.entries.at("nested.zip|inner.tar.gz"), "<name only>");
    EXPECT_EQ(record.details.at("nested.zip|inner.tar.gz|deep/inner.txt").depth, 2);
    EXPECT_EQ(record.entries.at("nested.zip|top.txt"), "nothing to see\n");
}

// maxDepth counts archive levels. With 1, only deep.zip's own text is read, and level2.zip is
// skipped rather than opened. Each extra level lets one more nested ZIP be read.
TEST(ArchiveWalk, NestingStopsAtTheConfiguredDepth) {
    struct Case {
        int depth;
        std::vector<std::string> texts;   // entries read
        std::vector<std::string> skipped; // archives too deep
    } cases[] = {
        {1, {"deep.zip|level1.txt"}, {"deep.zip|level2.zip"}},
        {2,
         {"deep.zip|level1.txt", "deep.zip|level2.zip|level2.txt"},
         {"deep.zip|level2.zip|level3.zip"}},
        {3,
         {"deep.zip|level1.txt", "deep.zip|level2.zip|level2.txt",
          "deep.zip|level2.zip|level3.zip|level3.txt"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        ArchiveLimits limits;
        limits.maxDepth = c.depth;
        const WalkRecord record = walkFixture("deep.zip", limits);
        std::vector<std::string> texts, skipped;
        // Name-only rows are the nested archives themselves, so leaving them out keeps only the
        // entries whose text was read.
        for (const auto& [row, text] : record.entries)
            if (text != "<name only>")
                texts.push_back(row);
        for (const auto& [row, why] : record.skipped) {
            skipped.push_back(row);
            // Every depth skip must carry exactly the TooDeep reason built from the same limits.
            EXPECT_EQ(why, ArchiveSkipReason(ArchiveSkip::TooDeep, limits));
        }
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(skipped, c.skipped);
    }
    ArchiveLimits one;
    one.maxDepth = 1;
    // With a limit of 1 the reason says "level", not "levels".
    EXPECT_EQ(ArchiveSkipReason(ArchiveSkip::TooDeep, one),
              "archive nested more than 1 level deep");
}

// The encrypted entry never reaches the entry hook, locally or streamed, and is skipped exactly
// once under its own row.
TEST(ArchiveWalk, EncryptedEntriesAreSkippedWithAReason) {
    for (const bool streamed : {false, true}) {
        const WalkRecord record = walkFixture("encrypted.zip", {}, streamed);
        EXPECT_THAT(record.entries, IsEmpty());
        EXPECT_THAT(record.skipped, ElementsAre(Pair("encrypted.zip|locked.txt", "encrypted")));
    }
}

TEST(ArchiveWalk, BombsAreStoppedByEachLimit) {
    struct Case {
        const char* name;
        ArchiveLimits limits;
        ArchiveSkip why;
        std::string skippedRow;
        bool smallRead; // the small entry after the bomb is still read
    };
    ArchiveLimits entry;
    entry.maxEntryBytes = 1 << 20;
    ArchiveLimits total;
    total.maxTotalBytes = 1 << 20;
    ArchiveLimits ratio;
    ratio.maxRatio = 50;
    ratio.ratioFloorBytes = 64 * 1024;
    ArchiveLimits time;
    // A zero-second limit means any walk of the bomb runs over time.
    time.maxSeconds = 0;
    const Case cases[] = {
        {"bomb.zip", entry, ArchiveSkip::EntryTooLarge, "bomb.zip|bomb.txt", true},
        {"bomb.tar.gz", entry, ArchiveSkip::EntryTooLarge, "bomb.tar.gz|bomb.txt", true},
        {"bomb.zip", total, ArchiveSkip::TotalTooLarge, "bomb.zip", false},
        {"bomb.tar.gz", total, ArchiveSkip::TotalTooLarge, "bomb.tar.gz", false},
        {"bomb.zip", ratio, ArchiveSkip::RatioTooHigh, "bomb.zip", false},
        {"bomb.tar.gz", ratio, ArchiveSkip::RatioTooHigh, "bomb.tar.gz", false},
        {"bomb.zip", time, ArchiveSkip::TooSlow, "bomb.zip", false},
        {"bomb.tar.gz", time, ArchiveSkip::TooSlow, "bomb.tar.gz", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + ArchiveSkipReason(c.why, c.limits));
        const WalkRecord record = walkFixture(c.name, c.limits);
        // Only the per-entry limit lets the walk go on. The total, ratio and time limits must end
        // it incomplete, with the archive itself as the skipped row, so small.txt is never read.
        EXPECT_FALSE(record.complete && !c.smallRead);
        EXPECT_THAT(record.skipped,
                    ElementsAre(Pair(c.skippedRow, ArchiveSkipReason(c.why, c.limits))));
        const std::string small = std::string(c.name) + "|small.txt";
        EXPECT_EQ(record.entries.count(small), c.smallRead ? 1u : 0u);
        // Whatever part of the bomb entry reached the hook before the limit must not contain the
        // needle.
        if (auto bomb = record.entries.find(std::string(c.name) + "|bomb.txt");
            bomb != record.entries.end()) {
            EXPECT_THAT(bomb->second, ::testing::Not(HasSubstr(kNeedle)));
        }
    }
    EXPECT_EQ(ArchiveSkipReason(ArchiveSkip::EntryTooLarge, entry), "expands to more than 1 MiB");
}

// The ratio is measured against the outer file's packed bytes, not each level's own, so two levels
// that each pass alone still fail together.
TEST(ArchiveWalk, NestedArchivesAreHeldToTheRatioOfTheOuterFile) {
    // Each level of the fixture expands less than 20 times its packed size; both together
    // expand the outer file about 250 times.
    ArchiveLimits limits;
    limits.maxRatio = 50;
    limits.ratioFloorBytes = 64 * 1024;
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "local file");
        const WalkRecord record = walkFixture("nested_bomb.tar.gz", limits, streamed);
        EXPECT_FALSE(record.complete);
        ASSERT_EQ(record.skipped.size(), 1u);
        EXPECT_EQ(record.skipped[0].second, ArchiveSkipReason(ArchiveSkip::RatioTooHigh, limits));
        // About 50 x 28 KB were expanded: a few of the sixteen copies' words, not all.
        const auto words = std::count_if(record.entries.begin(), record.entries.end(),
                                         [](const auto& e) { return e.first.ends_with("|words.txt"); });
        EXPECT_GT(words, 0);
        // At least one words.txt copy is read before the limit stops the walk, and fewer than
        // eight are.
        EXPECT_LT(words, 8);
    }
    // Held to the default ratio, the same file is walked to its end.
    limits.maxRatio = 400;
    // The same file passes a limit of 400, so the failure above comes from the ratio of 50 alone.
    EXPECT_TRUE(walkFixture("nested_bomb.tar.gz", limits).complete);
}

// Both kinds give the same four cleaned rows, in map order, and each entry still holds the needle,
// so nothing was dropped or written elsewhere.
TEST(ArchiveWalk, HostileEntryNamesNeverLeaveTheArchive) {
    for (const char* name : {"hostile.zip", "hostile.tar"}) {
        SCOPED_TRACE(name);
        const WalkRecord record = walkFixture(name);
        std::vector<std::string> rows;
        for (const auto& [row, text] : record.entries) {
            rows.push_back(row);
            EXPECT_THAT(text, HasSubstr(kNeedle));
        }
        const std::string n = name;
        EXPECT_EQ(rows, (std::vector<std::string>{n + "|a/back.txt", n + "|abs.txt",
                                                  n + "|evil.txt", n + "|x_y.txt"}));
    }
}

// A damaged archive, local or streamed, yields one skip under the archive's own name and an
// incomplete walk.
TEST(ArchiveWalk, ACorruptArchiveSkipsOnlyItself) {
    for (const char* name : {"corrupt.zip", "truncated.tar.gz"}) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(name) + (streamed ? " streamed" : " local"));
            const WalkRecord record = walkFixture(name, {}, streamed);
            EXPECT_FALSE(record.complete);
            ASSERT_EQ(record.skipped.size(), 1u);
            EXPECT_EQ(record.skipped[0].first, name);
            EXPECT_THAT(record.skipped[0].second, HasSubstr("not a readable archive"));
        }
    }
    // The same walker goes on with the next archive.
    WalkRecord after = walkFixture("plain.zip");
    EXPECT_TRUE(after.complete);
}

// Bytes that are not a valid archive, under each kind's name, must end the walk incomplete with
// exactly one "not a readable archive" reason.
TEST(ArchiveWalk, ArbitraryBytesNamedLikeEachKindAreSkippedCleanly) {
    const std::string junk = "PK\x03\x04\x14\x00\x00\x00\x08\x00garbage garbage garbage";
    for (const char* name : {"x.zip", "x.7z", "x.tar", "x.tar.gz", "x.gz", "x.xz", "x.zst"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> reasons;
        ArchiveWalker walker({}, hooksOf(nullptr, [&](const std::string&, const std::string& why) {
                                 reasons.push_back(why);
                             }));
        test::MemoryByteSource source(junk);
        EXPECT_FALSE(walker.Walk(name, source));
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_THAT(reasons[0], HasSubstr("not a readable archive"));
    }
}

// A file shorter than any archive (an empty one above all) is skipped as unreadable without
// being handed to the library; from that size on the library decides, as before.
TEST(ArchiveWalk, FilesTooShortForAnyArchiveAreSkippedWithoutTheLibrary) {
    test::TempDir tmp;
    // Prefixes of these bytes are written for each size; the test depends only on their length.
    const std::string head = "PK\x05\x06\x1f\x8b\x28\xb5\x2f\xfd";
    for (const char* name : {"x.zip", "x.7z", "x.tar", "x.tar.gz", "x.gz", "x.zst"})
        for (std::size_t size = 0; size <= kSmallestArchiveBytes; ++size) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(size) + " bytes");
            const std::string bytes = head.substr(0, size);
            const fs::path path = tmp.write(name, bytes);
            // The same bytes are walked once from memory and once from the file written at path.
            for (const bool streamed : {false, true}) {
                std::vector<std::string> reasons;
                // Any entry reaching the hook fails the test, at every size.
                ArchiveWalker walker({}, hooksOf([](const ArchiveEntry& entry, ByteSource*) {
                                         ADD_FAILURE() << entry.rowName;
                                     },
                                     [&](const std::string&, const std::string& why) {
                                         reasons.push_back(why);
                                     }));
                test::MemoryByteSource memory(bytes);
                FileByteSource file;
                ASSERT_TRUE(file.Open(path.string()).ok());
                const bool walked = streamed ? walker.Walk(name, memory)
                                             : walker.Walk(name, file, path.string());
                if (static_cast<std::int64_t>(size) < kSmallestArchiveBytes) {
                    EXPECT_FALSE(walked);
                    EXPECT_THAT(reasons, ElementsAre(HasSubstr(std::string(
                                             "not a readable archive: ") + kTooShortForArchive)));
                } else {
                    // The library's own answer (nine bytes of "PK\5\6..." pass for an empty ZIP).
                    for (const std::string& why : reasons)
                        EXPECT_THAT(why, ::testing::Not(HasSubstr(kTooShortForArchive)));
                }
            }
        }
}

// TMPDIR points at a fresh folder. During every entry callback that folder must be empty, and it
// must still be empty after all three walks.
TEST(ArchiveWalk, TemporaryCopiesLeaveNothingBehind) {
    test::TempDir tmp;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    // Streamed ZIP and 7z are copied; the nested ZIPs of deep.zip too.
    ArchiveLimits limits;
    // A depth of 3 lets all of deep.zip's nested ZIPs be opened, so their copies are covered too.
    limits.maxDepth = 3;
    for (const char* name : {"plain.zip", "plain.7z", "deep.zip"}) {
        int seen = 0;
        ArchiveWalker walker(limits, hooksOf(
                                         [&](const ArchiveEntry&, ByteSource*) {
                                             // While the walk reads, the copy has no name.
                                             EXPECT_TRUE(fs::is_empty(tmp.path()));
                                             ++seen;
                                         },
                                         nullptr));
        test::MemoryByteSource source(test::readFile(archiveFixture(name)), 700, false);
        EXPECT_TRUE(walker.Walk(name, source)) << name;
        EXPECT_GT(seen, 0) << name;
    }
    EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST(ArchiveWalk, AReadFailureOfTheSourceSkipsTheArchiveWithItsReason) {
    std::vector<std::pair<std::string, std::string>> skipped;
    ArchiveWalker walker({}, hooksOf(nullptr, [&](const std::string& row, const std::string& why) {
                             skipped.emplace_back(row, why);
                         }));
    for (const char* name : {"plain.zip", "plain.tar.gz"}) {
        // FailAt(100) makes the source fail. The skip reason must be "cannot be read: " followed
        // by the source's own message.
        test::MemoryByteSource source(test::readFile(archiveFixture(name)), 50);
        source.FailAt(100);
        // One walker serves both archives, and each failure is reported under that archive's own
        // name.
        EXPECT_FALSE(walker.Walk(name, source));
    }
    EXPECT_THAT(skipped,
                ElementsAre(Pair("plain.zip", "cannot be read: simulated read failure"),
                            Pair("plain.tar.gz", "cannot be read: simulated read failure")));
}

TEST(ArchiveWalk, AStoppedWalkEndsQuietly) {
    CancelToken token;
    int entries = 0;
    std::vector<std::string> skipped;
    // The token is cancelled inside the first entry callback. Walk must return false without
    // reporting a skip and without offering a second entry.
    ArchiveWalker walker(
        {},
        hooksOf(
            [&](const ArchiveEntry&, ByteSource* content) {
                ++entries;
                token.Cancel(); // the run's Stop, while the first entry is read
                // Content handed over before the stop can still be read to the end after Cancel.
                if (content) {
                    EXPECT_FALSE(readAll(*content).empty());
                }
            },
            [&](const std::string& row, const std::string&) { skipped.push_back(row); }),
        &token);
    FileByteSource source;
    ASSERT_TRUE(source.Open(archiveFixture("bomb.tar.gz")).ok());
    EXPECT_FALSE(walker.Walk("bomb.tar.gz", source));
    EXPECT_EQ(entries, 1);
    EXPECT_THAT(skipped, IsEmpty());
}

} // namespace
} // namespace ferrisk
