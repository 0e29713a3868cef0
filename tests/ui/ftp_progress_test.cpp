// The download progress window: reports from the download's thread move it, OK only asks the
// download to stop, and the end of the download hides it.
#include "ui/transfers/frm_ftp_progress.h"
#include "ui/ui_test_support.h"

#include <QDialog>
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

    // The window is centred on the main window as it lies on the screen, whether it is opened
    // from a widget inside the main window (the results grid) or from a dialog over it (the task
    // results window).
    void centredOnTheMainWindow_data() {
        QTest::addColumn<bool>("fromDialog");
        QTest::newRow("widget inside the main window") << false;
        QTest::newRow("dialog over the main window") << true;
    }
    void centredOnTheMainWindow() {
        QFETCH(bool, fromDialog);
        QWidget main;
        main.setGeometry(340, 260, 800, 600);
        auto* panel = new QWidget(&main);
        panel->setGeometry(500, 380, 280, 200); // far from the window's centre
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog over(&main);
        over.setGeometry(40, 30, 300, 200);
        auto* inside = new QWidget(&over);
        inside->setGeometry(250, 150, 40, 40);
        QWidget* owner = panel;
        if (fromDialog) {
            over.show();
            owner = inside;
        }
        TfrmFtpProgress window(owner);
        window.Start("ftp://host/file", 10);
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), 5000);
        const QPoint offset = window.frameGeometry().center() - main.frameGeometry().center();
        QVERIFY2(
            offset.manhattanLength() <= 2,
            qPrintable(
                QString("off the main window's centre by %1,%2").arg(offset.x()).arg(offset.y())));
        window.Finish();
    }
};

FERRISK_UI_TEST(FtpProgressTest)
#include "ftp_progress_test.moc"
