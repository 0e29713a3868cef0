// TransferJob: one Open, Copy or Move over a list of result names, item by item. Local and share
// files are copied on a worker thread with a progress window that can cancel; FTP results are
// fetched with Download and the "Download progress" window. Questions (replace an existing
// file?) and messages ("Copy cancelled") come on the user-interface thread between items, which
// never waits for the disk or the network itself.
#pragma once

#include "archives/archive_names.h"
#include "base/cancel_token.h"
#include "transfers/file_transfer.h"
#include "ui/transfers/frm_ftp_progress.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QTimer;
class QWidget;

namespace ferrisk {

class UserPrompts;

class TransferJob : public QObject {
    Q_OBJECT
public:
    enum class Kind { Open, Copy, Move };

    /// What the job needs from the window that starts it.
    struct Environment {
        UserPrompts* prompts = nullptr;
        /// Owner of the progress windows.
        QWidget* window = nullptr;
        /// Opens a local file or an address with the desktop's application for it.
        std::function<void(const QUrl&)> openUrl;
        /// Reads files on shares (called on the worker thread).
        ShareFileOpener openShare;
        /// Deletes files on shares, the last step of a move (called on the worker thread).
        ShareFileRemover removeShare;
    };

    /// `items` are visited in order: files, or entries of archives (taken out of the archive by
    /// their place in it); `folder` is the target folder of Copy and Move.
    TransferJob(Kind kind, std::vector<ItemLocation> items, QString folder,
                Environment environment, QObject* parent = nullptr);
    /// The same over files named by their paths (a "|" in a name is part of it).
    TransferJob(Kind kind, const QStringList& names, QString folder, Environment environment,
                QObject* parent = nullptr);
    /// Stops a transfer still going (its partial file is removed) and waits for its thread.
    ~TransferJob() override;

    /// Works through the names; `finished` follows when the last one is done.
    void Start();
    bool Running() const { return running_; }

    /// The copy progress window while a file is copied or moved (null otherwise).
    QProgressDialog* CopyProgress() const { return copyProgress_; }
    /// The download progress window while an FTP result is fetched (null otherwise).
    TfrmFtpProgress* DownloadProgress() const { return downloadProgress_; }
    /// Why the last failed item failed (for the log and tests).
    const QString& LastFailure() const { return lastFailure_; }

signals:
    void finished();

private:
    void next();
    bool confirmReplace(const QString& target);
    /// "Copy cancelled" or "Moving cancelled", with the reason on a line of its own when given.
    void reportCancelled(const QString& why = QString());
    void refuseUnsafeName(const QString& name);
    void startCopy(const QString& source, const QString& target);
    void copyDone(const TransferOutcome& outcome);
    void startDownload(const QString& url, const QString& folder);
    void downloadDone(const QString& localPath, const QString& failure);
    /// An entry of an archive: copied out to a private folder on the worker thread, then opened
    /// (Open) or copied to `target` (Copy, Move: the entry stays in its archive).
    void startExtract(const ItemLocation& entry, const QString& target);
    void extractDone(const QString& copy, const QString& target, const QString& failure);
    void showProgress();
    void joinWorker();

    Kind kind_;
    std::vector<ItemLocation> items_;
    QString folder_;
    Environment env_;
    int index_ = 0;
    bool running_ = false;
    QString lastFailure_;

    std::thread worker_;
    std::unique_ptr<CancelToken> itemCancel_;
    TransferProgress progress_;
    QPointer<QProgressDialog> copyProgress_;
    QPointer<TfrmFtpProgress> downloadProgress_;
    QTimer* progressTimer_ = nullptr;
    int shift_ = 0; // sizes above the bar's range are shown in units of 2^shift_ bytes
    QString extractFolder_; // the private folder of an entry being copied, removed after it
};

} // namespace ferrisk
