// Locating DataRoot by the XDG base directory rules and creating the data folder below it.
#include "catalogues/data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

std::mutex& rootMutex() {
    static std::mutex m;
    return m;
}

std::string& rootText() {
    static std::string root;
    return root;
}

// The XDG rules ignore variables that hold a relative path.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    return value;
}

std::string homeFolder() {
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

std::string withoutTrailingSlashes(std::string path) {
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    return path;
}

// Creates `path` and its missing parents with mode 0700. Folders that exist keep their mode.
void makeFolders(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) == 0)
        return;
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeFolders(path.substr(0, slash));
    if (::mkdir(path.c_str(), 0700) == 0)
        ::chmod(path.c_str(), 0700); // the umask may have taken bits away; 0700 is what we want
}

} // namespace

std::string DataRoot() {
    std::lock_guard lock(rootMutex());
    return rootText();
}

void SetDataRoot(std::string root) {
    std::lock_guard lock(rootMutex());
    rootText() = std::move(root);
}

std::string DataFolderPath() {
    return DataRoot() + "/Ferrisk";
}

std::string DatabasePath() {
    return DataFolderPath() + "/Database";
}

std::string FtpTempPath() {
    return DataFolderPath() + "/FTPTEMP";
}

std::string TableFilePath(std::string_view fileName) {
    return DatabasePath() + "/" + std::string(fileName);
}

std::string DataFolder::Ensure() {
    std::string base = absoluteEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = homeFolder();
        if (!home.empty())
            base = withoutTrailingSlashes(home) + "/.local/share";
    }
    const bool found = !base.empty();
    // DataRoot is kept without a trailing "/" (a root of "/" becomes empty) so that paths join
    // with a single separator.
    SetDataRoot(withoutTrailingSlashes(base));
    if (found) {
        makeFolders(DataFolderPath());
        makeFolders(DatabasePath());
        makeFolders(FtpTempPath());
    }
    return DataRoot() + "/";
}

} // namespace ferrisk
