// TfrmFtpProgress: the "Download progress" window shown while a result is fetched from an FTP
// server. The download runs on a worker thread and reports through DownloadProgress; the window
// shows the address and a bar, and its "OK" button only asks the download to stop.
#pragma once

#include "network/download_progress.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ferrisk {

class TfrmFtpProgress : public QDialog, public DownloadProgress {
    Q_OBJECT
public:
    /// A tool window centred, when it is shown, on the main window that `parent` lies in (or
    /// that the window of `parent` belongs to).
    explicit TfrmFtpProgress(QWidget* parent = nullptr);

    // DownloadProgress: callable from the download's thread; the window changes on its own.
    void Start(const std::string& url, std::int64_t maximum) override;
    void SetPosition(std::int64_t position) override;
    bool CancelRequested() const override { return cancel_.load(); }
    void Finish() override;

    /// The address shown and the bar, for tests.
    QString Address() const;
    QProgressBar& Bar() const { return *bar_; }

signals:
    /// The download has ended and the window is hidden.
    void downloadEnded();

private:
    void started(const QString& url, std::int64_t maximum);
    void moved(std::int64_t position);

    QLabel* address_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::atomic<bool> cancel_{false};
    int shift_ = 0; // sizes above the bar's range are shown in units of 2^shift_ bytes
};

} // namespace ferrisk
