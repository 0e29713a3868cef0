// The per-user data folder: where DataRoot lies, the Ferrisk folder below it with its Database and
// FTPTEMP subfolders, and the paths of the table files kept there.
#pragma once

#include <string>
#include <string_view>

namespace ferrisk {

/// The per-user application-data folder ($XDG_DATA_HOME, else ~/.local/share), without a
/// trailing "/"; empty when it could not be determined. Safe to read from any thread.
std::string DataRoot();
/// Replaces the process-wide DataRoot (DataFolder::Ensure sets it; tests may set it directly).
void SetDataRoot(std::string root);

/// DataRoot + "/Ferrisk": history files, the activity log and the two subfolders below.
std::string DataFolderPath();
/// DataRoot + "/Ferrisk/Database": the table files and the result files of tasks.
std::string DatabasePath();
/// DataRoot + "/Ferrisk/FTPTEMP": local copies of files fetched from FTP servers.
std::string FtpTempPath();
/// Full path of a table file in the Database folder, e.g. TableFilePath("config.tbl").
std::string TableFilePath(std::string_view fileName);

/// Finds and creates the data folder.
class DataFolder {
public:
    /// Sets DataRoot from the environment as it is now: $XDG_DATA_HOME when it is an absolute
    /// path, else $HOME/.local/share (the home folder of the password database when $HOME is not
    /// set). Creates DataRoot/Ferrisk, its Database and FTPTEMP folders and any missing parent
    /// with mode 0700; a folder that cannot be created is not reported (saving a table there
    /// fails later with its own error). The data folder is private: when it exists already
    /// (made by hand, restored from a copy, a --data-root) and it, a folder below it or a file in
    /// it is open to other users, they are made private (folders 0700, files 0600; symbolic links
    /// are neither followed nor changed) and PrivateDataFolderNotice's line is written to
    /// standard error once. When no home folder can be found DataRoot becomes empty and nothing
    /// is created. Returns DataRoot + "/".
    static std::string Ensure();
};

/// The line that tells that the data folder `folder` was open to other users and is now private,
/// given what was changed in it; empty when nothing was.
std::string PrivateDataFolderNotice(const std::string& folder, int foldersChanged,
                                    int filesChanged);

/// Whether `path` names a file in the data folder (or below it): the files Ferrisk writes there
/// are the user's alone (0600) whatever mode their writer asks for.
bool InDataFolder(const std::string& path);

} // namespace ferrisk
