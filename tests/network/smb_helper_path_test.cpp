// Which ferrisk-smb a program starts: the one beside it in a build folder, the one in the private
// helper folder when it is installed, and a path that names the missing helper otherwise.
#include "network/smb_options.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

enum class Helper { None, Program, NotExecutable, Folder };

// Puts a helper of the given kind at `path` below `root`.
void place(const TempDir& root, const std::string& path, Helper kind) {
    if (kind == Helper::None)
        return;
    if (kind == Helper::Folder) {
        root.mkdir(path);
        return;
    }
    const auto file = root.write(path, "#!/bin/sh\n");
    ::chmod(file.c_str(), kind == Helper::Program ? 0755 : 0644);
}

TEST(SmbHelperPath, ProgramsFindTheHelperOfTheirLayout) {
    // An installed program lives in PREFIX/bin; its helper in the folder the build names
    // relative to bin (lib/ferrisk by default).
    const std::string installed =
        (fs::path("usr/bin") / FERRISK_HELPERDIR_FROM_BINDIR / "ferrisk-smb")
            .lexically_normal()
            .string();
    const std::string beside = "usr/bin/ferrisk-smb";
    struct Case {
        const char* name;
        Helper besideKind, installedKind;
        std::string expected; // below the root
    } cases[] = {
        {"build folder: beside the program", Helper::Program, Helper::None, beside},
        {"installed: the private helper folder", Helper::None, Helper::Program, installed},
        {"both: the build folder's wins", Helper::Program, Helper::Program, beside},
        {"a file that may not run beside is passed over", Helper::NotExecutable, Helper::Program,
         installed},
        {"a folder named ferrisk-smb beside is passed over", Helper::Folder, Helper::Program,
         installed},
        {"an installed one that may not run is not taken", Helper::None, Helper::NotExecutable,
         beside},
        {"none: the path beside, for the failure to name", Helper::None, Helper::None, beside},
    };
    for (const auto& c : cases) {
        TempDir root;
        root.write("usr/bin/ferrisk-cli", "");
        place(root, beside, c.besideKind);
        place(root, installed, c.installedKind);
        EXPECT_EQ(SmbHelperFor(root.path() / "usr/bin/ferrisk-cli"), root.path() / c.expected)
            << c.name;
    }
}

TEST(SmbHelperPath, InstalledHelperFolderIsNoCommandFolder) {
    // The helper must not land in bin/, where it would be offered as a command.
    const auto relative = fs::path(FERRISK_HELPERDIR_FROM_BINDIR).lexically_normal();
    EXPECT_TRUE(relative.is_relative()) << relative;
    EXPECT_FALSE(relative.empty() || relative == "." || relative == "./") << relative;
}

TEST(SmbHelperPath, ExplicitPathAndEnvironmentComeFirst) {
    SmbOptions options;
    options.helperPath = "/opt/helper";
    {
        test::ScopedEnv env("FERRISK_SMB_HELPER", "/from/environment");
        EXPECT_EQ(SmbHelperPath(options), "/opt/helper");
        options.helperPath.clear();
        EXPECT_EQ(SmbHelperPath(options), "/from/environment");
    }
    test::ScopedEnv env("FERRISK_SMB_HELPER", "");
    // The test executable lies in the build folder beside ferrisk-smb.
    EXPECT_EQ(fs::path(SmbHelperPath(options)),
              fs::read_symlink("/proc/self/exe").parent_path() / "ferrisk-smb");
}

} // namespace
} // namespace ferrisk
