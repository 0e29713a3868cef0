// Locating the XDG base folders and making private folders below them.
#include "base/xdg_folders.h"

#include <cstdlib>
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
