// One archive entry copied out for Open and Copy: found through nested archives, named by its
// cleaned base name only, created fresh in the folder given, and refused with a reason when it
// is missing, over a limit or the target is taken.
#include "archives/archive_extract.h"
#include "engine/walk/file_byte_source.h"
#include "memory_byte_source.h"
#include "support/test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ArchiveExtract : public ::testing::Test {
protected:
    /// The location of the entry a walk of `archive` shows as `shown` (the first with that
    /// name): the way a search's row gets it.
    static ItemLocation locate(const std::string& archive, const std::string& shown) {
        ItemLocation found{archive, {}};
        ArchiveWalker::Hooks hooks;
        hooks.entry = [&](const ArchiveEntry& entry, ByteSource*) {
            if (!found.IsEntry() && entry.rowName == shown)
                found.entries = entry.steps;
        };
        hooks.asFile = [&](const ArchiveEntry& entry) { return entry.rowName == shown; };
        ArchiveLimits deep;
        deep.maxDepth = 8;
        FileByteSource source;
        EXPECT_TRUE(source.Open(archive).ok());
        ArchiveWalker(deep, std::move(hooks)).Walk(archive, source, archive);
        return found;
    }

    /// Extracts the entry at `location` into `out`.
    std::string extractAt(const ItemLocation& location, Status& status, bool streamed = false,
                          ArchiveLimits limits = {}) {
        if (streamed) {
            test::MemoryByteSource source(test::readFile(location.file), 333, false);
            return ExtractArchiveEntry(location, source, {}, out.path().string(), nullptr,
                                       status, limits);
        }
        FileByteSource source;
        EXPECT_TRUE(source.Open(location.file).ok());
        return ExtractArchiveEntry(location, source, location.file, out.path().string(), nullptr,
                                   status, limits);
    }

    /// Extracts the entry shown as `row` (relative to the fixtures' folder) into `out`.
    std::string extract(const std::string& row, Status& status, bool streamed = false,
                        ArchiveLimits limits = {}) {
        const std::string fixtures = test::fixture("archives").string() + "/";
        const std::string archive = fixtures + row.substr(0, row.find('|'));
        ItemLocation location = locate(archive, fixtures + row);
        if (!location.IsEntry()) // not in the archive: a name no walk shows, at position 0
            location.entries = {{row.substr(row.find('|') + 1), 0}};
        return extractAt(location, status, streamed, limits);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(out.path()))
            names.push_back(fs::relative(item.path(), out.path()).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempDir out;
};

TEST_F(ArchiveExtract, TheEntryAloneIsCopiedUnderItsBaseName) {
    const struct {
        const char* row;
        const char* file;
        const char* holds;
    } cases[] = {
        {"plain.zip|docs/hello.txt", "hello.txt", "the hidden needle"},
        {"plain.7z|docs/other.txt", "other.txt", "nothing to see"},
        {"plain.tar.gz|docs/hello.txt", "hello.txt", "the hidden needle"},
        {"hello.txt.zst|hello.txt", "hello.txt", "the hidden needle"},
        {"nested.zip|inner.tar.gz|deep/inner.txt", "inner.txt", "the hidden needle"},
        {"deep.zip|level2.zip|level3.zip|level3.txt", "level3.txt", "the hidden needle"},
        {"nested.zip|inner.tar.gz", "inner.tar.gz", "\x1f\x8b"}, // a nested archive, as a file
        {"hostile.zip|evil.txt", "evil.txt", "the hidden needle"},
        {"hostile.tar|a/back.txt", "back.txt", "the hidden needle"},
    };
    for (const auto& c : cases) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(c.row) + (streamed ? " streamed" : " local"));
            Status status;
            const std::string path = extract(c.row, status, streamed);
            ASSERT_TRUE(status.ok()) << status.message();
            EXPECT_EQ(path, (out.path() / c.file).string());
            EXPECT_THAT(test::readFile(path), HasSubstr(c.holds));
            EXPECT_EQ(files(), std::vector<std::string>{c.file});
            EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            fs::remove(path);
        }
    }
}

TEST_F(ArchiveExtract, RefusalsSayWhyAndLeaveNothing) {
    ArchiveLimits small;
    small.maxEntryBytes = 1 << 20;
    const struct {
        const char* row;
        ArchiveLimits limits;
        const char* why;
    } cases[] = {
        {"plain.zip|docs/missing.txt", {}, "no such entry in the archive"},
        // A stored name that is not the one at its position is not taken.
        {"plain.zip|../../etc/passwd", {}, "plain.zip|etc/passwd: no such entry"},
        {"bomb.zip|bomb.txt", small, "bomb.zip|bomb.txt: expands to more than 1 MiB"},
        {"encrypted.zip|locked.txt", {}, "encrypted.zip|locked.txt: encrypted"},
        {"corrupt.zip|x.txt", {}, "corrupt.zip: not a readable archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        Status status;
        EXPECT_EQ(extract(c.row, status, false, c.limits), "");
        EXPECT_FALSE(status.ok());
        EXPECT_THAT(status.message(), HasSubstr(c.why));
        EXPECT_TRUE(files().empty());
    }
}

TEST_F(ArchiveExtract, AnExistingFileOrLinkIsNeverWrittenThrough) {
    test::TempDir elsewhere;
    const fs::path victim = elsewhere.write("victim.txt", "untouched");
    fs::create_symlink(victim, out.path() / "hello.txt");
    Status status;
    EXPECT_EQ(extract("plain.zip|docs/hello.txt", status), "");
    EXPECT_THAT(status.message(), HasSubstr("cannot create"));
    EXPECT_EQ(test::readFile(victim), "untouched");
}

TEST_F(ArchiveExtract, PrivateFoldersAreOnlyTheUsers) {
    test::ScopedEnv tmpdir("TMPDIR", out.path().string());
    Status status;
    const std::string folder = MakePrivateFolder("open", status);
    ASSERT_TRUE(status.ok());
    EXPECT_EQ(fs::path(folder).parent_path(), out.path());
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

} // namespace
} // namespace ferrisk
