// Tests of the data folder: where DataRoot lies, which folders are created and with what mode
// (and of the private folders that it and the configuration folder are made with).
#include "catalogues/data_folder.h"

#include "base/xdg_folders.h"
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

int modeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

TEST(DataFolderTest, FirstStartCreatesTheThreeFoldersAndMissingParentsPrivate) {
    TempDir dir;
    const fs::path root = dir.path() / "a" / "b" / "share";
    ScopedEnv xdg("XDG_DATA_HOME", root.string());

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
    const mode_t old = ::umask(0);
    DataFolder::Ensure();
    ::umask(old);
    EXPECT_EQ(modeOf(dir.path() / "data" / "Ferrisk" / "Database"), 0700);
}

TEST(DataFolderTest, ExistingDataFolderIsLeftAsItIs) {
    TempDir dir;
    const fs::path ferrisk = dir.mkdir("data/Ferrisk");
    fs::permissions(ferrisk, fs::perms(0755));
    dir.write("data/Ferrisk/Database/config.tbl", "rows");
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() / "data").string());

    DataFolder::Ensure();

    EXPECT_EQ(modeOf(ferrisk), 0755);
    EXPECT_EQ(test::readFile(ferrisk / "Database" / "config.tbl"), "rows");
    EXPECT_TRUE(fs::is_directory(ferrisk / "FTPTEMP")); // only the missing one is created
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
    ScopedEnv xdg("XDG_DATA_HOME", GetParam().xdgDataHome.value_or(""));
    if (!GetParam().xdgDataHome)
        ::unsetenv("XDG_DATA_HOME");

    DataFolder::Ensure();

    const fs::path expected = dir.path() / "home" / ".local" / "share";
    EXPECT_EQ(DataRoot(), expected.string());
    EXPECT_TRUE(fs::is_directory(expected / "Ferrisk" / "Database"));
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
    ScopedEnv xdg("XDG_DATA_HOME", second.path().string());
    DataFolder::Ensure();
    EXPECT_EQ(DataRoot(), second.path().string());
    EXPECT_TRUE(fs::is_directory(second.path() / "Ferrisk" / "FTPTEMP"));
}

TEST(DataFolderTest, PathsJoinWithOneSlashEvenWhenTheVariableEndsInOne) {
    TempDir dir;
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().string() + "//");

    EXPECT_EQ(DataFolder::Ensure(), dir.path().string() + "/");

    const std::string root = dir.path().string();
    EXPECT_EQ(DataFolderPath(), root + "/Ferrisk");
    EXPECT_EQ(DatabasePath(), root + "/Ferrisk/Database");
    EXPECT_EQ(FtpTempPath(), root + "/Ferrisk/FTPTEMP");
    EXPECT_EQ(TableFilePath("config.tbl"), root + "/Ferrisk/Database/config.tbl");
}

TEST(DataFolderTest, SetDataRootMovesEveryPath) {
    SetDataRoot("/srv/data");
    EXPECT_EQ(TableFilePath("filters.tbl"), "/srv/data/Ferrisk/Database/filters.tbl");
    EXPECT_EQ(FtpTempPath(), "/srv/data/Ferrisk/FTPTEMP");
}

TEST(PrivateFoldersTest, MissingFoldersAndParentsAreTheUsersAloneWhateverTheUmask) {
    TempDir dir;
    const fs::path existing = dir.mkdir("kept");
    fs::permissions(existing, fs::perms(0755));
    const mode_t old = ::umask(0);
    MakePrivateFolders((existing / "a" / "b").string());
    ::umask(old);

    EXPECT_EQ(modeOf(existing), 0755); // a folder that exists keeps its mode
    EXPECT_EQ(modeOf(existing / "a"), 0700);
    EXPECT_EQ(modeOf(existing / "a" / "b"), 0700);
}

} // namespace
} // namespace ferrisk
