// Tests of the data folder: where DataRoot lies, which folders are created and with what mode
// (and of the private folders that it and the configuration folder are made with).
#include "catalogues/data_folder.h"

#include "base/xdg_folders.h"
#include "catalogues/atomic_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Returns the permission bits together with setuid, setgid and sticky, or -1 when stat fails. stat
// follows symbolic links, so a link reports its target's mode.
int modeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

TEST(DataFolderTest, FirstStartCreatesTheThreeFoldersAndMissingParentsPrivate) {
    TempDir dir;
    // Both a and a/b are missing before Ensure, so the missing parents are covered along with the
    // data folders.
    const fs::path root = dir.path() / "a" / "b" / "share";
    ScopedEnv xdg("XDG_DATA_HOME", root.string());

    // Ensure returns the data root with one trailing slash.
    EXPECT_EQ(DataFolder::Ensure(), root.string() + "/");

    EXPECT_EQ(DataRoot(), root.string());
    for (const fs::path& folder : {dir.path() / "a", dir.path() / "a" / "b", root, root / "Ferrisk",
                                   root / "Ferrisk" / "Database", root / "Ferrisk" / "FTPTEMP"}) {
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(modeOf(folder), 0700) << folder;
    }
    // Nothing but the two subfolders: no table file exists until something is saved.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "Ferrisk"), fs::directory_iterator()), 2);
    EXPECT_TRUE(fs::is_empty(root / "Ferrisk" / "Database"));
}

TEST(DataFolderTest, FoldersAreCreatedPrivateWhateverTheUmask) {
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());
    // With a umask of 0, a mode of 0700 cannot have come from the umask. The old umask is restored
    // at once so that later tests are not affected.
    const mode_t old = ::umask(0);
    DataFolder::Ensure();
    ::umask(old);
    EXPECT_EQ(modeOf(dir.path() / "data" / "Ferrisk" / "Database"), 0700);
}

// A data folder made by hand, restored from a copy or given with --data-root is made private
// with everything in it, once, and told in one line; a symbolic link in it leads nowhere.
TEST(DataFolderTest, AnExistingDataFolderOpenToOthersIsMadePrivateAndToldOnce) {
    TempDir dir;
    // This file lies outside the data folder and is the target of a symbolic link placed inside
    // it.
    const fs::path outside = dir.write("outside.txt", "not ours");
    fs::permissions(outside, fs::perms(0644));
    const fs::path ferrisk = dir.mkdir("data/Ferrisk");
    // Each entry gives a path below the data folder ("" is the folder itself), the mode it starts
    // with and whether it is a folder.
    const struct {
        const char* path;
        int before;
        bool folder;
    } made[] = {
        {"", 0755, true},
        {"Database", 0775, true},
        {"Search Results", 0755, true},
        {"Database/config.tbl", 0644, false},
        {"index.sqlite", 0644, false},
        {"index.sqlite-wal", 0666, false},
        {"ferrisk.log", 0640, false},
        {"Search Results/run.csv", 0604, false},
        {"history.txt", 0600, false},
    };
    for (const auto& m : made) {
        if (m.folder)
            fs::create_directories(ferrisk / m.path);
        else
            dir.write(("data/Ferrisk/" + std::string(m.path)), "rows");
    }
    fs::create_symlink(outside, ferrisk / "link.txt");
    // Modes are applied only after everything exists, so the starting modes are exactly those
    // listed. Folders and files differ, so the checks below expect 0700 and 0600 respectively.
    for (const auto& m : made)
        fs::permissions(ferrisk / m.path, fs::perms(m.before));
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());

    ::testing::internal::CaptureStderr();
    DataFolder::Ensure();
    const std::string told = ::testing::internal::GetCapturedStderr();

    for (const auto& m : made)
        EXPECT_EQ(modeOf(ferrisk / m.path), m.folder ? 0700 : 0600) << m.path;
    EXPECT_EQ(modeOf(outside), 0644); // the link was not followed
    EXPECT_EQ(test::readFile(ferrisk / "Database" / "config.tbl"), "rows");
    // Six files are listed, but history.txt is already 0600 and the link is not a file of the
    // folder, so the notice counts 5.
    EXPECT_EQ(told, "The data folder " + ferrisk.string() +
                        " was readable by others; it is now private (0700, 5 files 0600).\n");

    ::testing::internal::CaptureStderr();
    // A second Ensure finds nothing left to change and prints nothing.
    DataFolder::Ensure();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(DataFolderTest, TheNoticeSaysWhatWasMadePrivate) {
    // The second argument counts folders and the third counts files. Zero of both gives no notice,
    // and each count alone picks its own sentence.
    EXPECT_EQ(PrivateDataFolderNotice("/d/Ferrisk", 0, 0), "");
    EXPECT_EQ(PrivateDataFolderNotice("/d/Ferrisk", 1, 0),
              "The data folder /d/Ferrisk was readable by others; it is now private (0700).");
    EXPECT_EQ(PrivateDataFolderNotice("/d/Ferrisk", 0, 1),
              "1 file in the data folder /d/Ferrisk was readable by others; now only you can "
              "read them (0600).");
}

// Whatever mode a writer asks for, a file written into the data folder is the user's alone; a
// file written elsewhere (an export the user chose) gets the mode asked for.
TEST(DataFolderTest, FilesWrittenIntoTheDataFolderArePrivate) {
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());
    DataFolder::Ensure();
    // A umask of 022 leaves 0644 intact, so the 0600 results inside the data folder come from the
    // writer and not from the umask.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(TableFilePath("config.tbl"), "rows", 0644));
    ASSERT_TRUE(WriteFileAtomically(DataFolderPath() + "/Search Results.csv", "rows", 0644));
    ASSERT_TRUE(WriteFileAtomically((dir.path() / "export.csv").string(), "rows", 0644));
    ::umask(old);
    EXPECT_EQ(modeOf(TableFilePath("config.tbl")), 0600);
    EXPECT_EQ(modeOf(DataFolderPath() + "/Search Results.csv"), 0600);
    EXPECT_EQ(modeOf(dir.path() / "export.csv"), 0644);
    // Neither the data folder path itself nor a sibling whose name only starts with that path
    // counts as inside the data folder.
    EXPECT_FALSE(InDataFolder(DataFolderPath()));
    EXPECT_FALSE(InDataFolder(DataFolderPath() + "X/a.tbl"));
}

struct FallbackCase {
    const char* label;
    std::optional<std::string> xdgDataHome; // nothing: unset
    friend void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.label; }
};

class DataRootFallbackTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(DataRootFallbackTest, UsesHomeLocalShareWhenXdgDataHomeIsNotAnAbsolutePath) {
    TempDir dir;
    ScopedEnv home("HOME", (dir.path() / "home").string());
    // For the unset case the variable is first set to empty through ScopedEnv and then removed.
    ScopedEnv xdg("XDG_DATA_HOME", GetParam().xdgDataHome.value_or(""));
    if (!GetParam().xdgDataHome)
        ::unsetenv("XDG_DATA_HOME");

    DataFolder::Ensure();

    const fs::path expected = dir.path() / "home" / ".local" / "share";
    EXPECT_EQ(DataRoot(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected / "Ferrisk" / "Database"));
    // A relative value must not become a folder below the working directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

INSTANTIATE_TEST_SUITE_P(Environment, DataRootFallbackTest,
                         ::testing::Values(FallbackCase{"Unset", std::nullopt},
                                           FallbackCase{"Empty", ""},
                                           FallbackCase{"Relative", "relative/share"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DataFolderTest, EnsureReadsTheEnvironmentAgainOnEveryCall) {
    TempDir first, second;
    {
        ScopedEnv xdg("XDG_DATA_HOME", first.path().string());
        DataFolder::Ensure();
        EXPECT_EQ(DataRoot(), first.path().string());
    }
    // The second root replaces the first: Ensure reads the variable again and creates the folders
    // under the new root.
    ScopedEnv xdg("XDG_DATA_HOME", second.path().string());
    DataFolder::Ensure();
    EXPECT_EQ(DataRoot(), second.path().string());
    EXPECT_TRUE(fs::is_directory(second.path() / "Ferrisk" / "FTPTEMP"));
}

TEST(DataFolderTest, PathsJoinWithOneSlashEvenWhenTheVariableEndsInOne) {
    TempDir dir;
    // The variable ends in two slashes. Every derived path must still join with exactly one slash.
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().string() + "//");

    EXPECT_EQ(DataFolder::Ensure(), dir.path().string() + "/");

    const std::string root = dir.path().string();
    EXPECT_EQ(DataFolderPath(), root + "/Ferrisk");
    EXPECT_EQ(DatabasePath(), root + "/Ferrisk/Database");
    EXPECT_EQ(FtpTempPath(), root + "/Ferrisk/FTPTEMP");
    EXPECT_EQ(TableFilePath("config.tbl"), root + "/Ferrisk/Database/config.tbl");
}

TEST(DataFolderTest, SetDataRootMovesEveryPath) {
    // SetDataRoot moves every derived path without calling Ensure, so no folder has to exist for
    // these checks.
    SetDataRoot("/srv/data");
    EXPECT_EQ(TableFilePath("filters.tbl"), "/srv/data/Ferrisk/Database/filters.tbl");
    EXPECT_EQ(FtpTempPath(), "/srv/data/Ferrisk/FTPTEMP");
}

TEST(PrivateFoldersTest, MissingFoldersAndParentsAreTheUsersAloneWhateverTheUmask) {
    TempDir dir;
    const fs::path existing = dir.mkdir("kept");
    fs::permissions(existing, fs::perms(0755));
    const mode_t old = ::umask(0);
    // Only the missing folders a and a/b are created with 0700. The folder that already exists
    // keeps its 0755.
    MakePrivateFolders((existing / "a" / "b").string());
    ::umask(old);

    EXPECT_EQ(modeOf(existing), 0755); // a folder that exists keeps its mode
    EXPECT_EQ(modeOf(existing / "a"), 0700);
    EXPECT_EQ(modeOf(existing / "a" / "b"), 0700);
}

} // namespace
} // namespace ferrisk
