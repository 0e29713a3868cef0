// Helpers shared by the unit tests: temporary folders and environment guards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace ferrisk::test {

/// A fresh folder below the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Writes `content` to the file `relative` below the folder, creating parent folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const;
    /// Creates the folder `relative` (and its parents) below the folder.
    std::filesystem::path mkdir(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

/// Sets an environment variable for the life of the object and restores the old value afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

/// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Path of a file in tests/fixtures.
std::filesystem::path fixture(const std::string& name);

} // namespace ferrisk::test
