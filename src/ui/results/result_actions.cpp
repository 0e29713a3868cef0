// ResultActions: Open, Copy, Move, Open Folder and Map Network Drive on result names.
#include "ui/results/result_actions.h"
#include "ui/results/desktop_opener.h"

#include "archives/archive_names.h"
#include "catalogues/search_ftp.h"
#include "engine/results/result_name.h"
#include "network/ftp_download.h"
#include "transfers/share_file_source.h"
#include "ui/common/dialog_file_chooser.h"
#include "ui/main/user_prompts.h"
#include "ui/results/result_locations.h"
#include "ui/results/results_model.h"
#include "ui/transfers/transfer_job.h"

#include <QAction>
#include <QDir>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>

namespace ferrisk {

// Reads the Filename cell at the view's current row number; with no valid current index the result
// is an empty QString.
QString CurrentNameOf(const QTableView& view, const ResultsModel& model) {
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? model.CellText(current.row(), ResultsModel::Filename) : QString();
}

namespace {

/// The view rows an action visits: fewer than two selected, the current row (none when there is
/// none); otherwise the selected rows in selection order.
QList<int> actionRows(const QTableView& view) {
    // Gathers each row of every selection range once, in the order the ranges are listed; for
    // example, ranges 2 to 3 and 3 to 5 give 2, 3, 4, 5, with the shared row 3 kept once.
    QList<int> rows;
    for (const QItemSelectionRange& range : view.selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!rows.contains(row))
                rows << row;
    // With one selected row or none, the current row wins over the selection: selecting only row 4
    // while row 7 is current gives {7}.
    if (rows.size() < 2) {
        const QModelIndex current = view.currentIndex();
        return current.isValid() ? QList<int>{current.row()} : QList<int>();
    }
    return rows;
}

} // namespace

// Rows whose Location has an empty file are dropped, so the result can be shorter than the rows
// visited.
std::vector<ItemLocation> ActionItemsOf(const QTableView& view, const ResultsModel& model) {
    std::vector<ItemLocation> items;
    for (const int row : actionRows(view))
        if (ItemLocation item = model.Location(row); !item.file.empty())
            items.push_back(std::move(item));
    return items;
}

// Takes the file part of the current row's Location rather than the Filename cell text.
QString CurrentFileOf(const QTableView& view, const ResultsModel& model) {
    const QModelIndex current = view.currentIndex();
    return current.isValid() ? QString::fromStdString(model.Location(current.row()).file)
                             : QString();
}

// With two or more rows every name is kept, even an empty one, so the names line up one to one
// with the visited rows; a lone row with an empty name gives an empty list.
QStringList ActionNamesOf(const QTableView& view, const ResultsModel& model) {
    const QList<int> rows = actionRows(view);
    QStringList names;
    for (const int row : rows) {
        const QString name = model.CellText(row, ResultsModel::Filename);
        if (rows.size() > 1 || !name.isEmpty()) // the current row alone: only when it names one
            names << name;
    }
    return names;
}

ResultActions::ResultActions(UserPrompts& prompts, QWidget* window)
    : QObject(window), prompts_(prompts), window_(window) {}

ResultActions::~ResultActions() = default;

// A chooser set in chooser_ takes precedence; otherwise a DialogFileChooser is created on first
// use and reused by later calls.
FileChooser& ResultActions::Chooser() {
    if (chooser_)
        return *chooser_;
    if (!ownChooser_)
        ownChooser_ = std::make_unique<DialogFileChooser>();
    return *ownChooser_;
}

// True only while a job exists and reports Running; a job that has finished stays in job_ until
// the next run replaces it.
bool ResultActions::Busy() const {
    return job_ && job_->Running();
}

// Each name becomes an ItemLocation with that name as its file and an empty second part, in the
// order given.
std::vector<ItemLocation> ResultActions::FilesNamed(const QStringList& names) {
    std::vector<ItemLocation> files;
    for (const QString& name : names)
        files.push_back({name.toStdString(), {}});
    return files;
}

// Keeps items whose file is not blank after trimming and that IsSkippedResult does not reject,
// preserving their order.
std::vector<ItemLocation> ResultActions::usable(const std::vector<ItemLocation>& items) const {
    std::vector<ItemLocation> kept;
    for (const ItemLocation& item : items) {
        const QString file = QString::fromStdString(item.file);
        if (!file.trimmed().isEmpty() && !IsSkippedResult(file))
            kept.push_back(item);
    }
    return kept;
}

// An OpenUrl hook, when set, takes the place of opening through the desktop.
void ResultActions::openUrl(const QUrl& url) {
    if (OpenUrl)
        OpenUrl(url);
    else
        OpenWithDesktop(url, prompts_); // a failure is shown, naming the file
}

// Copies smb_ into the share lambdas by value, so a later change to smb_ does not reach a job that
// is already running.
void ResultActions::run(int kind, std::vector<ItemLocation> items, const QString& folder) {
    TransferJob::Environment environment;
    environment.prompts = &prompts_;
    environment.window = window_;
    environment.openUrl = [this](const QUrl& url) { openUrl(url); };
    const SmbOptions smb = smb_;
    environment.openShare = [smb](const std::string& path,
                                  Status& status) -> std::unique_ptr<ByteSource> {
        return ShareFileSource::Open(path, smb, status);
    };
    environment.removeShare = [smb](const std::string& path) {
        return ShareFileSource::Remove(path, smb);
    };
    // Assigning job_ destroys the previous job; Open, Copy and Move call run only when Busy is
    // false.
    job_ = std::make_unique<TransferJob>(static_cast<TransferJob::Kind>(kind), std::move(items),
                                         folder, std::move(environment));
    // The connection is made before Start, so a finished signal emitted during Start still reaches
    // ResultActions::finished.
    connect(job_.get(), &TransferJob::finished, this, &ResultActions::finished);
    job_->Start();
}

void ResultActions::Open(const std::vector<ItemLocation>& items) {
    std::vector<ItemLocation> kept = usable(items);
    if (kept.empty() || Busy())
        return;
    run(static_cast<int>(TransferJob::Kind::Open), std::move(kept), {});
}

void ResultActions::Copy(const std::vector<ItemLocation>& items) {
    std::vector<ItemLocation> kept = usable(items);
    if (kept.empty() || Busy())
        return;
    // The folder dialog opens at the last chosen folder, or the home folder the first time; Copy
    // and Move share that memory.
    const QString folder =
        Chooser().ChooseFolder(window_, "Select Directory to copy file",
                               lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_);
    // A cancelled dialog returns empty: nothing runs and lastFolder_ keeps its old value.
    if (folder.isEmpty())
        return;
    lastFolder_ = folder;
    run(static_cast<int>(TransferJob::Kind::Copy), std::move(kept), folder);
}

void ResultActions::Move(const std::vector<ItemLocation>& items) {
    std::vector<ItemLocation> kept = usable(items);
    if (kept.empty() || Busy())
        return;
    const QString folder =
        Chooser().ChooseFolder(window_, "Select Directory to move file",
                               lastFolder_.isEmpty() ? QDir::homePath() : lastFolder_);
    // As in Copy, cancelling stops here without changing lastFolder_.
    if (folder.isEmpty())
        return;
    lastFolder_ = folder;
    run(static_cast<int>(TransferJob::Kind::Move), std::move(kept), folder);
}

// Unlike Open, Copy and Move, this does not check Busy, and it opens one folder per item, so two
// files in the same folder open it twice.
void ResultActions::OpenFolder(const std::vector<ItemLocation>& items) {
    for (const ItemLocation& item : usable(items)) {
        // An entry of an archive lies in the archive's folder.
        const QString name = QString::fromStdString(item.file);
        if (HasDotComponent(name.toStdString()))
            continue; // a crafted name that climbs out of its folder opens nothing
        if (!IsFtpResult(name)) {
            // A non-FTP name with no folder opens nothing.
            const QString folder = ResultFolder(name);
            if (!folder.isEmpty())
                openUrl(LocationUrl(folder));
            continue;
        }
        // The stored user name goes with the address, its password never does (see
        // FtpFolderUrl); an anonymous server is opened with a plain address.
        QString user;
        // The user name comes from the stored server matched by the name's host; with no match, or
        // the anonymous user, user stays empty.
        TSearchFTP servers;
        if (const auto server = servers.FindByHost(FtpResultHost(name).toStdString());
            server && server->user != kAnonymousUser)
            user = QString::fromStdString(server->user);
        openUrl(FtpFolderUrl(name, user));
    }
}

void ResultActions::MapNetworkDrive(const QString& name) {
    // FTP results have no network drive; local files need none.
    if (name.contains("ftp://") || !IsShareResult(name))
        return;
    // The mount target is the share address of the result's folder, not of the file itself.
    const QUrl url = ShareUrl(ResultFolder(name));
    // A MountFolder hook, when set, replaces both gio and the message.
    if (MountFolder) {
        MountFolder(url);
        return;
    }
    // Without a gio executable on the path, the share address is shown so the user can mount it by
    // hand.
    const QString gio = QStandardPaths::findExecutable("gio");
    if (gio.isEmpty()) {
        prompts_.ShowMessage("Mount the network folder with your file manager:\r" + url.toString() +
                                 "\r",
                             "Map Network Drive", false, 3, DialogIcon::Information);
        return;
    }
    // gio asks for credentials itself and may take long: it runs on its own.
    QProcess::startDetached(gio, {"mount", url.toString()});
}

// The names and current callbacks are called when an item is triggered, not when the menu is
// built, so each action sees the selection at click time.
void ResultActions::AddMenuItems(QMenu* menu, std::function<std::vector<ItemLocation>()> names,
                                 std::function<QString()> current) {
    connect(menu->addAction("Open"), &QAction::triggered, this, [this, names] { Open(names()); });
    connect(menu->addAction("Copy"), &QAction::triggered, this, [this, names] { Copy(names()); });
    connect(menu->addAction("Move"), &QAction::triggered, this, [this, names] { Move(names()); });
    connect(menu->addAction("Open Folder"), &QAction::triggered, this,
            [this, names] { OpenFolder(names()); });
    // Map Network Drive always takes the current row.
    connect(menu->addAction("Map Network Drive"), &QAction::triggered, this,
            [this, current] { MapNetworkDrive(current()); });
}

} // namespace ferrisk
