// DataRoot, found by the XDG base directory rules, and the data folder created below it.
#include "catalogues/data_folder.h"

#include "base/xdg_folders.h"

#include <mutex>
#include <optional>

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
    const std::optional<std::string> base = XdgDataHome();
    // DataRoot is kept without a trailing "/" (a root of "/" becomes empty) so that paths join
    // with a single separator.
    SetDataRoot(base.value_or(std::string()));
    if (base) {
        MakePrivateFolders(DataFolderPath());
        MakePrivateFolders(DatabasePath());
        MakePrivateFolders(FtpTempPath());
    }
    return DataRoot() + "/";
}

} // namespace ferrisk
