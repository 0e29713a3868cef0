// TransferJob: Open, Copy and Move item by item, the slow parts on a worker thread.
#include "ui/transfers/transfer_job.h"

#include "catalogues/data_folder.h"
#include "catalogues/search_ftp.h"
#include "engine/results/result_name.h"
#include "network/ftp_download.h"
#include "transfers/archive_entry_fetch.h"
#include "ui/main/user_prompts.h"
#include "ui/results/result_locations.h"
#include "ui/transfers/frm_ftp_progress.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProgressDialog>
#include <QTimer>

#include <climits>
#include <optional>
#include <string>

namespace ferrisk {

namespace {

// Each name becomes an item with only its file part set and the other member left
// default-constructed; the order of the names is kept.
std::vector<ItemLocation> filesNamed(const QStringList& names) {
    std::vector<ItemLocation> files;
    for (const QString& name : names)
        files.push_back({name.toStdString(), {}});
    return files;
}

} // namespace

// Delegates to the item constructor, so both forms share the timer set-up and every later step.
TransferJob::TransferJob(Kind kind, const QStringList& names, QString folder,
                         Environment environment, QObject* parent)
    : TransferJob(kind, filesNamed(names), std::move(folder), std::move(environment), parent) {}

TransferJob::TransferJob(Kind kind, std::vector<ItemLocation> items, QString folder,
                         Environment environment, QObject* parent)
    : QObject(parent), kind_(kind), items_(std::move(items)), folder_(std::move(folder)),
      env_(std::move(environment)) {
    // Every 100 ms the timer copies the worker's byte counters into the copy progress window; it
    // is a child of the job and runs from startCopy until copyDone.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &TransferJob::showProgress);
}

// The current item's token is cancelled before the join, so the join waits only for the worker to
// stop, not for the whole transfer; the windows are deleted after the join because the download
// thread is handed the progress window.
TransferJob::~TransferJob() {
    if (itemCancel_)
        itemCancel_->Cancel();
    joinWorker();
    delete copyProgress_;
    delete downloadProgress_;
}

// Each done handler and the destructor join here; once joined, the thread is no longer joinable,
// so a second call does nothing.
void TransferJob::joinWorker() {
    if (worker_.joinable())
        worker_.join();
}

// index_ is never reset: a Start after the job has finished visits no item and emits finished at
// once.
void TransferJob::Start() {
    if (running_)
        return;
    running_ = true;
    next();
}

// Items that need no worker are handled inside the loop; an item that starts a worker returns, and
// its done handler calls next again to go on at index_.
void TransferJob::next() {
    while (index_ < static_cast<int>(items_.size())) {
        // index_ moves on before the item is handled, so every path, including a return to wait
        // for a worker, resumes at the following item.
        const ItemLocation item = items_[static_cast<std::size_t>(index_++)];
        // The file itself, or the archive that holds the entry: the checks below are of it.
        const QString name = QString::fromStdString(item.file);
        const bool entry = item.IsEntry();
        // Blank and skipped names pass without a message and leave lastFailure_ as it was.
        if (name.trimmed().isEmpty() || IsSkippedResult(name))
            continue;
        // A name from a saved result set or a server may climb out of its folder ("a\..\x"):
        // no action takes it, neither on the local disk nor on a share or server.
        const std::optional<std::string> leaf = SafeResultLeaf(name.toStdString());
        if (!leaf) {
            refuseUnsafeName(name);
            continue;
        }
        // A name whose bytes are not UTF-8 reaches the window with replacement characters in
        // it, so the file it names cannot be found again under that name: say so.
        if (name.contains(QChar::ReplacementCharacter) && kind_ != Kind::Open) {
            lastFailure_ = name + ": the name is not valid UTF-8 text, so the file cannot be "
                                  "reached under it";
            reportCancelled(lastFailure_);
            continue;
        }
        // Open sends archive entries and FTP results to a worker; any other name goes straight to
        // openUrl, and without openUrl it is passed over silently.
        if (kind_ == Kind::Open) {
            if (entry) {
                startExtract(item, {});
                return;
            }
            if (IsFtpResult(name)) {
                startDownload(name, QString::fromStdString(FtpTempPath()));
                return;
            }
            if (env_.openUrl)
                env_.openUrl(LocationUrl(name));
            continue;
        }
        // An entry of an archive is copied under its own base name (of "x/y.txt": "y.txt").
        const std::optional<std::string> inside =
            PathInsideFolder(folder_.toStdString(), entry ? EntryCopyName(item) : *leaf);
        // A target that PathInsideFolder does not accept is refused like an unsafe name, with no
        // question asked.
        if (!inside) {
            refuseUnsafeName(name);
            continue;
        }
        const QString target = QString::fromStdString(*inside);
        if (entry) {
            // For an entry the replace question comes before the extraction, so declining it costs
            // no work on the archive.
            if (!confirmReplace(target)) {
                reportCancelled();
                continue;
            }
            startExtract(item, target);
            return;
        }
        if (IsFtpResult(name)) {
            // The file on the server stays, also for Move.
            if (name.indexOf('/', 6) >= 0 && !confirmReplace(target)) {
                reportCancelled();
                continue;
            }
            startDownload(name, folder_);
            return;
        }
        if (!IsShareResult(name) && SameLocalFile(name.toStdString(), target.toStdString()))
            continue; // already there: copying or moving it onto itself changes nothing
        // A No, or having no prompts object, skips this file; the cancel message appears only when
        // prompts exist, and the loop goes on with the next name.
        if (!confirmReplace(target)) {
            reportCancelled();
            continue;
        }
        startCopy(name, target);
        return;
    }
    // running_ is cleared before the signal, so a slot that reads Running() sees the job as done.
    running_ = false;
    emit finished();
}

// QFileInfo::exists follows links, so a broken symbolic link is checked separately and also counts
// as an existing target.
bool TransferJob::confirmReplace(const QString& target) {
    const QFileInfo info(target);
    if (!info.exists() && !info.isSymLink())
        return true;
    // Without a way to ask, an existing file is never replaced.
    if (!env_.prompts)
        return false;
    // Only an answer of 0 replaces the file.
    return env_.prompts->AskYesNo(QString("The file \"%1\" already exists in \"%2\".\r"
                                          "Do you want to replace it?\r")
                                      .arg(info.fileName(), QDir::toNativeSeparators(folder_)),
                                  "Confirm File Replace", false, 3, DialogIcon::Confirmation) == 0;
}

// lastFailure_ is set even when there is no prompts object to show the message.
void TransferJob::refuseUnsafeName(const QString& name) {
    lastFailure_ = QString("unsafe name: %1").arg(name);
    if (!env_.prompts)
        return;
    env_.prompts->ShowMessage(QString("The name \"%1\" is not used: a part of it is \".\" or "
                                      "\"..\", or it does not end in a file name.\r"
                                      "The file was skipped.\r")
                                  .arg(name),
                              "Error", false, 3, DialogIcon::Error);
}

void TransferJob::reportCancelled(const QString& why) {
    if (!env_.prompts)
        return;
    // Example: why "disk full" with Copy gives "Copy cancelled\rdisk full\r" and 3 lines; an empty
    // why gives "Copy cancelled\r" and 2.
    const QString reason = why.isEmpty() ? QString() : why + "\r";
    const int lines = why.isEmpty() ? 2 : 3;
    if (kind_ == Kind::Move)
        env_.prompts->ShowMessage("Moving cancelled\r" + reason, "Move Cancelled", false, lines,
                                  DialogIcon::Information);
    else
        env_.prompts->ShowMessage("Copy cancelled\r" + reason, "Copy Cancelled", false, lines,
                                  DialogIcon::Information);
}

// The counters and shift_ are reset per file, because each file has its own total and showProgress
// sets the range only while the maximum is still 0.
void TransferJob::startCopy(const QString& source, const QString& target) {
    itemCancel_ = std::make_unique<CancelToken>();
    progress_.done = 0;
    progress_.total = 0;
    shift_ = 0;
    auto* dialog = new QProgressDialog(env_.window);
    dialog->setObjectName("dlgCopyProgress");
    dialog->setWindowTitle(kind_ == Kind::Move ? "Moving" : "Copying");
    dialog->setLabelText(QString("%1 \"%2\"\nto \"%3\"")
                             .arg(kind_ == Kind::Move ? "Moving" : "Copying",
                                  ResultFileName(source), QDir::toNativeSeparators(folder_)));
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog neither closes nor resets itself at the maximum: it lives until copyDone deletes
    // it.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(400); // quick copies do not flash a window
    // A range of 0 to 0 makes the dialog a busy indicator until showProgress learns the total.
    dialog->setRange(0, 0);
    dialog->setValue(0);
    // The raw token pointer stays valid for the worker and the cancel slot, because itemCancel_ is
    // reset only in copyDone, after the join.
    CancelToken* cancel = itemCancel_.get();
    connect(dialog, &QProgressDialog::canceled, this, [cancel] { cancel->Cancel(); });
    copyProgress_ = dialog;
    progressTimer_->start();

    const TransferMode mode = kind_ == Kind::Move ? TransferMode::Move : TransferMode::Copy;
    // The lambda takes its own copies of both paths and of the share functions; only progress_ and
    // the token are shared with the user-interface thread, and the outcome comes back as a queued
    // call so copyDone runs on the job's thread.
    worker_ = std::thread([this, source = source.toStdString(), target = target.toStdString(), mode,
                           cancel, shares = ShareFileAccess{env_.openShare, env_.removeShare}] {
        const TransferOutcome outcome =
            TransferFile(source, target, mode, shares, *cancel, &progress_);
        QMetaObject::invokeMethod(
            this, [this, outcome] { copyDone(outcome); }, Qt::QueuedConnection);
    });
}

void TransferJob::showProgress() {
    if (!copyProgress_)
        return;
    const std::int64_t total = progress_.total.load();
    const std::int64_t done = progress_.done.load();
    if (total > 0 && copyProgress_->maximum() == 0) {
        // Example: a total of 5,000,000,000 exceeds INT_MAX (2,147,483,647); shift_ 1 gives
        // 2,500,000,000, still too large, and shift_ 2 gives 1,250,000,000, which becomes the
        // maximum.
        while ((total >> shift_) > INT_MAX)
            ++shift_;
        copyProgress_->setRange(0, static_cast<int>(total >> shift_));
    }
    // done is shifted the same way and clamped to the maximum, so a counter ahead of the total
    // cannot overrun the bar.
    copyProgress_->setValue(
        static_cast<int>(std::min<std::int64_t>(done >> shift_, copyProgress_->maximum())));
}

void TransferJob::copyDone(const TransferOutcome& outcome) {
    // The join comes first, so the worker has ended before its token and the private folder are
    // dropped.
    joinWorker();
    // After an archive entry has been copied out, its private folder is removed whatever the
    // outcome.
    if (!extractFolder_.isEmpty()) {
        QDir(extractFolder_).removeRecursively();
        extractFolder_.clear();
    }
    progressTimer_->stop();
    delete copyProgress_;
    itemCancel_.reset();
    // Any other outcome continues without a message and keeps lastFailure_ from an earlier item.
    if (outcome.kind == TransferOutcome::Cancelled) {
        lastFailure_ = QString("cancelled");
        reportCancelled();
    } else if (outcome.kind == TransferOutcome::Failed) {
        // A copy that failed says why, under the words of a cancelled one.
        lastFailure_ = QString::fromStdString(outcome.message);
        reportCancelled(lastFailure_);
    }
    next();
}

void TransferJob::startDownload(const QString& url, const QString& folder) {
    // A new progress window is made for every FTP item; it reports for the worker through queued
    // calls and is removed in downloadDone.
    itemCancel_ = std::make_unique<CancelToken>();
    auto* dialog = new TfrmFtpProgress(env_.window);
    downloadProgress_ = dialog;
    worker_ = std::thread([this, url = url.toStdString(), folder = folder.toStdString(), dialog,
                           cancel = itemCancel_.get()] {
        TSearchFTP servers; // this thread's own catalogue object
        DownloadOptions options;
        options.cancel = cancel;
        Status failure;
        options.failure = &failure;
        // Download gets the window as its progress sink and the token through the options;
        // downloadDone treats an empty local path with a failure message as a failed fetch.
        const std::string local = Download(servers, url, folder, dialog, options);
        QMetaObject::invokeMethod(
            this,
            [this, local = QString::fromStdString(local),
             why = QString::fromStdString(failure.message())] { downloadDone(local, why); },
            Qt::QueuedConnection);
    });
}

void TransferJob::downloadDone(const QString& localPath, const QString& failure) {
    joinWorker();
    itemCancel_.reset();
    if (downloadProgress_) {
        // The window is hidden at once but deleted through the event loop rather than within this
        // call.
        downloadProgress_->hide();
        downloadProgress_->deleteLater();
        downloadProgress_ = nullptr;
    }
    // A failed download leaves nothing and says why; one the user cancelled says nothing more.
    if (localPath.isEmpty() && !failure.isEmpty() && !failure.endsWith(": cancelled")) {
        lastFailure_ = failure;
        if (kind_ == Kind::Open) {
            if (env_.prompts)
                env_.prompts->ShowMessage("The file could not be fetched:\r" + failure + "\r",
                                          "Error", false, 3, DialogIcon::Error);
        } else {
            reportCancelled(failure);
        }
    }
    // Only Open opens the fetched file; for Copy and Move it stays in the target folder.
    if (kind_ == Kind::Open && !localPath.isEmpty() && env_.openUrl)
        env_.openUrl(QUrl::fromLocalFile(localPath));
    next();
}

void TransferJob::startExtract(const ItemLocation& entry, const QString& target) {
    // For Open the target is empty; the entry and the target are copied into the worker.
    itemCancel_ = std::make_unique<CancelToken>();
    worker_ = std::thread([this, entry, target, opener = env_.openShare,
                           cancel = itemCancel_.get()] {
        Status status;
        const std::string copy = FetchArchiveEntry(entry, opener, *cancel, status);
        QMetaObject::invokeMethod(
            this,
            [this, copy = QString::fromStdString(copy), target,
             why = QString::fromStdString(status.message())] { extractDone(copy, target, why); },
            Qt::QueuedConnection);
    });
}

void TransferJob::extractDone(const QString& copy, const QString& target, const QString& failure) {
    joinWorker();
    itemCancel_.reset();
    // An empty copy path means the entry could not be taken out; the job reports it and moves on
    // to the next item.
    if (copy.isEmpty()) {
        lastFailure_ = failure;
        if (kind_ != Kind::Open)
            reportCancelled(failure);
        else if (env_.prompts)
            env_.prompts->ShowMessage("The file could not be fetched:\r" + failure + "\r", "Error",
                                      false, 3, DialogIcon::Error);
        next();
        return;
    }
    if (kind_ == Kind::Open) {
        // The copy stays in its private folder for the application that opens it.
        if (env_.openUrl)
            env_.openUrl(QUrl::fromLocalFile(copy));
        next();
        return;
    }
    // The entry goes on as an ordinary local copy from the private folder to the target; copyDone
    // later removes that folder and calls next, so this path does not.
    extractFolder_ = QFileInfo(copy).absolutePath();
    startCopy(copy, target);
}

} // namespace ferrisk
