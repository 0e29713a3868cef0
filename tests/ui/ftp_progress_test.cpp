// The download progress window: reports from the download's thread move it, OK only asks the
// download to stop, and the end of the download hides it.
#include "ui/frm_ftp_progress.h"
#include "ui/ui_test_support.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace ferrisk;

class FtpProgressTest : public QObject {
    Q_OBJECT
private slots:
    void reportsFromTheDownloadThread() {
        TfrmFtpProgress window;
        QCOMPARE(window.windowTitle(), QString("Download progress"));
        std::atomic<bool> sawCancel{false};
        std::atomic<bool> proceed{false};
        QSignalSpy finished(&window, &TfrmFtpProgress::downloadEnded);
        std::thread download([&] {
            window.Start("ftp://host/dir/file.bin", 1000);
            window.SetPosition(400);
            while (!proceed)
                std::this_thread::yield();
            while (!window.CancelRequested())
                std::this_thread::yield();
            sawCancel = true;
            window.Finish();
        });
        QTRY_VERIFY_WITH_TIMEOUT(window.Bar().value() == 400, 5000);
        QVERIFY(window.isVisible());
        QCOMPARE(window.Address(), QString("ftp://host/dir/file.bin"));
        QCOMPARE(window.Bar().maximum(), 1000);
        // OK asks for the stop and leaves the window open.
        QTest::mouseClick(window.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        QVERIFY(window.CancelRequested());
        QVERIFY(window.isVisible());
        proceed = true;
        QVERIFY(finished.wait(5000));
        download.join();
        QVERIFY(sawCancel);
        QVERIFY(!window.isVisible());
    }

    void hugeFilesFitTheBar() {
        TfrmFtpProgress window;
        window.Start("ftp://host/big", std::int64_t(1) << 40);
        window.SetPosition(std::int64_t(1) << 39);
        QTRY_VERIFY_WITH_TIMEOUT(window.Bar().value() > 0, 5000);
        QCOMPARE(window.Bar().value() * 2, window.Bar().maximum());
    }
};

FERRISK_UI_TEST(FtpProgressTest)
#include "ftp_progress_test.moc"
