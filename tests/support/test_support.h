// Helpers shared by the unit tests: temporary folders and environment guards.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace ferrisk::test {

/// A fresh folder below the system's temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    /// Private: mode 0700 below the temporary folder. OpenToAll: mode 0755 below /tmp, for a test
    /// whose child process runs as another user (the usual temporary folder and the checkout may
    /// lie in folders only their owner can enter).
    enum class Access { Private, OpenToAll };

    explicit TempDir(Access access = Access::Private);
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

/// What a child process started by RunInChild or RunAsNobody gave back.
struct ChildOutcome {
    bool ran = false;   ///< the child ran the body and ended normally
    std::string output; ///< the text the body returned, or why the child did not run it
};

/// Thrown by a child's body that cannot do what it was started for: the child ends with
/// `ran` false and the exception's text as its output.
struct ChildRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Runs `body` in a forked child process and gives back the text it returned, for a test that
/// changes what a process cannot undo (its user, its mount namespace).
ChildOutcome RunInChild(const std::function<std::string()>& body);

/// Runs `body` in a forked child process whose user and group are nobody (65534), as a root test
/// needs to see what an ordinary user sees (root reads every folder whatever its permission
/// bits). The child works in "/" and must touch only what nobody can reach. Root only.
ChildOutcome RunAsNobody(const std::function<std::string()>& body);

/// Reads a whole file as bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// Path of a file in tests/fixtures.
std::filesystem::path fixture(const std::string& name);

} // namespace ferrisk::test
