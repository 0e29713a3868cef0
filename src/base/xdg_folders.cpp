// Locating the XDG base folders and making private folders below them.
#include "base/xdg_folders.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

constexpr mode_t kOthers = 077;

/// Tightens the file or folder `fd` refers to; true when it was open to others.
bool tighten(int fd, const struct stat& st) {
    if ((st.st_mode & kOthers) == 0)
        return false;
    return ::fchmod(fd, st.st_mode & 0700) == 0;
}

/// Tightens what the folder `folder` holds, folders before what is in them so that nothing can
/// be added to a folder while it is still open. Depth is bounded: the data folder is shallow.
void tightenBelow(int folder, int depth, PrivateTree& changed) {
    if (depth > 32)
        return;
    const int listing = ::dup(folder);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // O_NOFOLLOW: a symbolic link is never opened, so nothing outside the folder is changed;
        // O_NONBLOCK: a FIFO does not wait for a writer.
        const int fd = ::openat(folder, name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                changed.folders += tighten(fd, st) ? 1 : 0;
                tightenBelow(fd, depth + 1, changed);
            } else if (S_ISREG(st.st_mode)) {
                changed.files += tighten(fd, st) ? 1 : 0;
            }
        }
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

std::string HomeFolder() {
    std::string home = absoluteEnv("HOME");
    if (!home.empty())
        return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

std::optional<std::string> XdgBaseFolder(const char* variable, std::string_view belowHome) {
    const std::string base = absoluteEnv(variable);
    if (!base.empty())
        return withoutTrailingSlashes(base);
    const std::string home = HomeFolder();
    if (home.empty())
        return std::nullopt;
    return withoutTrailingSlashes(withoutTrailingSlashes(home) + "/" + std::string(belowHome));
}

std::optional<std::string> XdgDataHome() {
    return XdgBaseFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> XdgConfigHome() {
    return XdgBaseFolder("XDG_CONFIG_HOME", ".config");
}

void MakePrivateFolders(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0)
        return;
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        MakePrivateFolders(path.substr(0, slash));
    if (::mkdir(path.c_str(), 0700) == 0)
        ::chmod(path.c_str(), 0700); // the umask may have taken bits away; 0700 is what we want
}

} // namespace ferrisk

namespace ferrisk {

PrivateTree MakeTreePrivate(const std::string& path) {
    PrivateTree changed;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return changed;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        changed.folders += tighten(fd, st) ? 1 : 0;
        tightenBelow(fd, 0, changed);
    }
    ::close(fd);
    return changed;
}

} // namespace ferrisk
