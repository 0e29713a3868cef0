// A fixture for catalogue tests: a private data folder and configuration folder and no session
// bus, so no test touches the developer's own files or keyring.
#pragma once

#include "catalogues/data_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ferrisk::test {

class CatalogueTest : public ::testing::Test {
protected:
    CatalogueTest() { DataFolder::Ensure(); }

    std::filesystem::path database() const { return std::filesystem::path(DatabasePath()); }
    std::filesystem::path tableFile(const std::string& name) const { return database() / name; }

    /// Permission bits of a file or folder, or -1 when it does not exist.
    static int modeOf(const std::filesystem::path& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return -1;
        return static_cast<int>(st.st_mode & 07777);
    }

    /// Names of the files in the Database folder that start with `prefix`.
    std::vector<std::string> filesStartingWith(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(database())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }

    /// Replaces the Database folder by a plain file, so every table write fails (also as root).
    void breakDatabaseFolder() const {
        std::filesystem::remove_all(database());
        dir.write((database().lexically_relative(dir.path())).string(), "not a folder");
    }

    TempDir dir;
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    ScopedEnv configHome{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    /// No session bus: passwords stay in the table files, out of the keyring of whoever runs
    /// the tests (the keyring's own tests bring a private bus).
    ScopedEnv noBus{"DBUS_SESSION_BUS_ADDRESS", ""};
};

} // namespace ferrisk::test
