// ResultActions: the actions on results that the results grid and the task results window share:
// Open, Copy, Move, Open Folder and Map Network Drive. The windows decide which names an action
// visits (single or multi mode); this class does the rest: the folder browser, the FTP rule,
// opening through the desktop, copies on a worker thread, and the messages.
#pragma once

#include "archives/archive_names.h"
#include "network/smb_options.h"
#include "transfers/file_transfer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTableView;
class QWidget;

namespace ferrisk {

class FileChooser;
class ResultsModel;
class TransferJob;
class UserPrompts;

/// The names an action visits in a grid of results: with fewer than two selected rows the
/// current row's name (none when there is no current row), otherwise the names of the selected
/// rows in selection order (the ranges in the order they were selected, each from the top).
QStringList ActionNamesOf(const QTableView& view, const ResultsModel& model);
/// The name in the current row of a grid of results (empty when there is none).
QString CurrentNameOf(const QTableView& view, const ResultsModel& model);
/// What the rows ActionNamesOf takes name, in the same order: files, or entries of archives by
/// their place in the archive. Actions act on these, never on the names the rows show.
std::vector<ItemLocation> ActionItemsOf(const QTableView& view, const ResultsModel& model);
/// The file of the current row, or the archive of its entry (empty when there is no row).
QString CurrentFileOf(const QTableView& view, const ResultsModel& model);

class ResultActions : public QObject {
    Q_OBJECT
public:
    /// `prompts` answers the questions and shows the messages; `window` owns the dialogs. Both
    /// must outlive the object.
    ResultActions(UserPrompts& prompts, QWidget* window);
    ~ResultActions() override;

    /// The folder browser and file dialogs; null means Qt's dialogs. Not owned.
    void SetFileChooser(FileChooser* chooser) { chooser_ = chooser; }
    FileChooser& Chooser();

    /// Opens a file or an address with the desktop's application; unset means
    /// OpenWithDesktop (xdg-open, with a message when nothing opens it).
    std::function<void(const QUrl&)> OpenUrl;
    /// Offers a share folder (an smb:// address) for mounting; unset means "gio mount" when gio
    /// is installed, else a message with the address.
    std::function<void(const QUrl&)> MountFolder;
    /// How files on shares are reached (port, helper); the stored credentials apply.
    void SetSmbOptions(SmbOptions options) { smb_ = std::move(options); }

    /// Open: each item is opened; FTP results are first fetched into the FTPTEMP folder, an
    /// entry of an archive is taken out of it into a private folder.
    void Open(const std::vector<ItemLocation>& items);
    /// Copy: asks for the target folder once ("Select Directory to copy file"), then copies each
    /// item into it (FTP results are fetched, entries taken out of their archives).
    void Copy(const std::vector<ItemLocation>& items);
    /// Move: as Copy with "Select Directory to move file"; FTP results stay on their server and
    /// entries in their archives.
    void Move(const std::vector<ItemLocation>& items);
    /// Open Folder: the folder of each item (of an entry: its archive's); for FTP results an
    /// ftp:// address with the log-on of the FTP server catalogue (anonymous when the host has
    /// none).
    void OpenFolder(const std::vector<ItemLocation>& items);
    /// The same on files named by their paths (a "|" in a name is part of it).
    void Open(const QStringList& names) { Open(FilesNamed(names)); }
    void Copy(const QStringList& names) { Copy(FilesNamed(names)); }
    void Move(const QStringList& names) { Move(FilesNamed(names)); }
    void OpenFolder(const QStringList& names) { OpenFolder(FilesNamed(names)); }
    static std::vector<ItemLocation> FilesNamed(const QStringList& names);
    /// Map Network Drive for one name: its share folder is offered for mounting; FTP results and
    /// local files are left alone.
    void MapNetworkDrive(const QString& name);

    /// Adds Open, Copy, Move, Open Folder and Map Network Drive to `menu`: the first four act on
    /// the items `items` gives when chosen, Map Network Drive on the file `current` gives.
    void AddMenuItems(QMenu* menu, std::function<std::vector<ItemLocation>()> items,
                      std::function<QString()> current);

    /// True while an Open, Copy or Move is still working through its names.
    bool Busy() const;
    /// The job in progress (null when none), for its progress windows.
    TransferJob* Job() const { return job_.get(); }

signals:
    /// An Open, Copy or Move has worked through all its names.
    void finished();

private:
    void run(int kind, std::vector<ItemLocation> items, const QString& folder);
    std::vector<ItemLocation> usable(const std::vector<ItemLocation>& items) const;
    void openUrl(const QUrl& url);

    UserPrompts& prompts_;
    QWidget* window_;
    FileChooser* chooser_ = nullptr;
    std::unique_ptr<FileChooser> ownChooser_;
    SmbOptions smb_;
    QString lastFolder_;
    std::unique_ptr<TransferJob> job_;
};

} // namespace ferrisk
