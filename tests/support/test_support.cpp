// Helpers shared by the unit tests: temporary folders and environment guards.
#include "support/test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrisk::test {

TempDir::TempDir(Access access) {
    // The OpenToAll case uses /tmp so that a child running as another user can reach the folder.
    const std::filesystem::path base =
        access == Access::OpenToAll ? "/tmp" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "ferrisk-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` becomes the new folder's path; the folder is
    // created with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    // Only OpenToAll widens the mode to 0755.
    if (access == Access::OpenToAll)
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                       std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                       std::filesystem::perms::others_exec);
}

TempDir::~TempDir() {
    // The error_code overloads keep the destructor from throwing when removal fails.
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Owner rights are added when an entry is reached, before the iterator descends into it,
        // so folders left without read or search permission can still be walked and removed.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& content) const {
    auto target = path_ / relative;
    std::filesystem::create_directories(target.parent_path());
    // Binary mode and truncation make the file hold exactly `content`, replacing any old bytes.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << content;
    return target;
}

std::filesystem::path TempDir::mkdir(const std::string& relative) const {
    auto target = path_ / relative;
    std::filesystem::create_directories(target);
    return target;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // The old value is kept only when the variable was set, so the destructor can tell an unset
    // variable from an empty one.
    if (const char* old = std::getenv(name_.c_str()))
        old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

ChildOutcome RunInChild(const std::function<std::string()>& body) {
    ChildOutcome outcome;
    int channel[2];
    // O_CLOEXEC keeps the pipe out of any program that is exec'd.
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        outcome.output = "pipe failed";
        return outcome;
    }
    std::fflush(nullptr); // the child must not write the parent's buffered output again
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        outcome.output = "fork failed";
        return outcome;
    }
    // The child closes its read end, sends the body's text, and ends with _exit, which skips exit
    // handlers and static destructors that belong to the parent's test run.
    if (pid == 0) {
        ::close(channel[0]);
        std::string text;
        int code = 0;
        try {
            text = body();
        } catch (const ChildRefusal& refusal) {
            text = refusal.what();
            code = 1;
        } catch (const std::exception& e) {
            text = std::string("the body threw: ") + e.what();
            code = 1;
        }
        // Partial writes are continued until all the text is sent; a write error ends the output
        // early.
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        outcome.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // `ran` is true only for exit code 0. A refusal or a thrown exception exits with 1, and death
    // by a signal is not a normal exit.
    outcome.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

ChildOutcome RunAsNobody(const std::function<std::string()>& body) {
    constexpr uid_t kNobody = 65534;
    return RunInChild([&body]() -> std::string {
        // Supplementary groups and the group are dropped before the user, because a process that
        // is no longer root can no longer change them. The working folder moves to "/" so it stays
        // reachable.
        if (::chdir("/") != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
            ::setuid(kNobody) != 0)
            throw ChildRefusal(std::string("cannot become nobody: ") + std::strerror(errno));
        return body();
    });
}

std::filesystem::path fixture(const std::string& name) {
    return std::filesystem::path(FERRISK_FIXTURES_DIR) / name;
}

} // namespace ferrisk::test
