// DataRoot, found by the XDG base directory rules, and the data folder created below it.
#include "catalogues/data_folder.h"

#include "base/xdg_folders.h"

#include <iostream>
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
        // What was made by hand or restored from a copy is made private too; once private,
        // there is nothing more to tell on the next start.
        const PrivateTree changed = MakeTreePrivate(DataFolderPath());
        const std::string notice =
            PrivateDataFolderNotice(DataFolderPath(), changed.folders, changed.files);
        if (!notice.empty())
            std::cerr << notice << "\n";
    }
    return DataRoot() + "/";
}

std::string PrivateDataFolderNotice(const std::string& folder, int foldersChanged,
                                    int filesChanged) {
    if (foldersChanged == 0 && filesChanged == 0)
        return {};
    const std::string files =
        std::to_string(filesChanged) + (filesChanged == 1 ? " file" : " files");
    if (foldersChanged == 0)
        return files + " in the data folder " + folder +
               (filesChanged == 1 ? " was" : " were") +
               " readable by others; now only you can read them (0600).";
    return "The data folder " + folder + " was readable by others; it is now private (0700" +
           (filesChanged ? ", " + files + " 0600" : std::string()) + ").";
}

bool InDataFolder(const std::string& path) {
    const std::string root = DataRoot();
    if (root.empty())
        return false;
    const std::string folder = DataFolderPath() + "/";
    return path.size() > folder.size() && path.starts_with(folder);
}

} // namespace ferrisk
