// ResultActions: the actions on results that the results grid and the task results window share:
// Open, Copy, Move, Open Folder and Map Network Drive. The windows decide which names an action
// visits (single or multi mode); this class does the rest: the folder browser, the FTP rule,
// opening through the desktop, copies on a worker thread, and the messages.
#pragma once

#include "network/smb_options.h"
#include "transfers/file_transfer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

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

    /// Open: each name is opened; FTP results are first fetched into the FTPTEMP folder.
    void Open(const QStringList& names);
    /// Copy: asks for the target folder once ("Select Directory to copy file"), then copies each
    /// name into it (FTP results are fetched).
    void Copy(const QStringList& names);
    /// Move: as Copy with "Select Directory to move file"; FTP results stay on their server.
    void Move(const QStringList& names);
    /// Open Folder: the folder of each name; for FTP results an ftp:// address with the log-on of
    /// the FTP server catalogue (anonymous when the host has none).
    void OpenFolder(const QStringList& names);
    /// Map Network Drive for one name: its share folder is offered for mounting; FTP results and
    /// local files are left alone.
    void MapNetworkDrive(const QString& name);

    /// Adds Open, Copy, Move, Open Folder and Map Network Drive to `menu`: the first four act on
    /// the names `names` gives when chosen, Map Network Drive on the name `current` gives.
    void AddMenuItems(QMenu* menu, std::function<QStringList()> names,
                      std::function<QString()> current);

    /// True while an Open, Copy or Move is still working through its names.
    bool Busy() const;
    /// The job in progress (null when none), for its progress windows.
    TransferJob* Job() const { return job_.get(); }

signals:
    /// An Open, Copy or Move has worked through all its names.
    void finished();

private:
    void run(int kind, const QStringList& names, const QString& folder);
    QStringList usable(const QStringList& names) const;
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
