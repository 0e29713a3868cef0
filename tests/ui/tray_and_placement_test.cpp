// The tray icon's animation and tips, and the window placement kept per screen resolution in
// Settings.ini.
#include "ui/main/frm_main.h"
#include "ui/main/tray_icon.h"
#include "ui/main/window_placement.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

// Each test function gets a fresh UiTestHome through init and cleanup, so the Settings.ini written
// by one test is gone before the next one starts.
class TrayAndPlacementTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

    // The placement keys carry a prefix built from the primary screen's size, so the tests read
    // and write under the same prefix that Save and Restore use on the screen they run on.
    QString prefix() const {
        const QSize s = QGuiApplication::primaryScreen()->size();
        return WindowPlacement::KeyPrefix(s.width(), s.height());
    }

private slots:
    // QtTest calls init before every test function and cleanup after it; resetting the home puts
    // the old data and configuration folders back.
    void init() { home_ = std::make_unique<UiTestHome>(); }
    void cleanup() { home_.reset(); }

    // Add shows frame 1 with the plain tip, and each Step moves through frames 2 to 9 and wraps
    // back to 2, so ten steps give 2 to 9, then 2 and 3. StopAnimation shows frame 1 again but
    // keeps its place in the cycle: the cycle stood at 3, so the next Step shows 4.
    void animationFramesAndTips() {
        TrayIcon tray;
        tray.Add();
        QCOMPARE(tray.ShownImage(), 1);
        QCOMPARE(tray.Tip(), QString("Ferrisk"));
        QList<int> frames;
        for (int i = 0; i < 10; ++i) {
            tray.Step();
            frames << tray.ShownImage();
        }
        QCOMPARE(frames, QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 2, 3}));
        QCOMPARE(tray.Tip(), QString("Ferrisk - Searching..."));
        tray.StartAnimation();
        QVERIFY(tray.Animating());
        tray.StopAnimation();
        QVERIFY(!tray.Animating());
        QCOMPARE(tray.ShownImage(), 1);
        QCOMPARE(tray.Tip(), QString("Ferrisk"));
        // The next run goes on from the frame where the last one stopped.
        tray.Step();
        QCOMPARE(tray.ShownImage(), 4);
        QCOMPARE(tray.Shown(), TrayIcon::Available());
    }

    // The menu holds exactly these two actions in this order; the right-button test triggers index
    // 0 as "&Show".
    void trayMenuItems() {
        TrayIcon tray;
        QStringList captions;
        for (QAction* a : tray.Menu()->actions())
            captions << a->text();
        QCOMPARE(captions, QStringList({"&Show", "E&xit"}));
    }

    // The right button opens the menu where it was pressed and nothing else: a hidden main
    // window stays hidden, and one behind another window stays behind it. The double click and
    // "&Show" bring it.
    void rightButtonOpensOnlyTheMenu_data() {
        // Each row runs the test once, with the main window either never shown or shown and then
        // covered by another active window.
        QTest::addColumn<bool>("shown");
        QTest::newRow("hidden main window") << false;
        QTest::newRow("main window behind another") << true;
    }
    void rightButtonOpensOnlyTheMenu() {
        QFETCH(bool, shown);
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        if (shown) {
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        }
        QWidget other;
        other.show();
        // Another window is made active so that the test can check it is still active after the
        // menu closes.
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        TrayIcon& tray = *window->Tray();
        // The spy counts showRequested emissions; a context activation must leave the count at 0.
        QSignalSpy showRequests(&tray, &TrayIcon::showRequested);

        // A Context activation at a point stands for a right click there; QTRY_VERIFY polls
        // because the menu may appear only after events are processed.
        tray.Activate(QSystemTrayIcon::Context, QPoint(120, 90));
        QTRY_VERIFY(tray.Menu()->isVisible());
        QCOMPARE(tray.Menu()->pos(), QPoint(120, 90));
        QCOMPARE(showRequests.count(), 0);
        QCOMPARE(window->isVisible(), shown);
        tray.Menu()->hide();
        QCOMPARE(QApplication::activeWindow(), &other);
        QCOMPARE(window->isVisible(), shown);

        // "&Show" from the menu shows and activates the main window.
        tray.Activate(QSystemTrayIcon::Context, QPoint(120, 90));
        QTRY_VERIFY(tray.Menu()->isVisible());
        // Action 0 is "&Show"; activation goes through the window system, so QTRY_COMPARE waits
        // for it.
        tray.Menu()->actions().at(0)->trigger();
        tray.Menu()->hide();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(window.get()));
        QCOMPARE(showRequests.count(), 1);

        // A double click asks for the window too; other clicks do nothing.
        tray.Activate(QSystemTrayIcon::Trigger, QPoint(120, 90));
        tray.Activate(QSystemTrayIcon::MiddleClick, QPoint(120, 90));
        QCOMPARE(showRequests.count(), 1);
        tray.Activate(QSystemTrayIcon::DoubleClick, QPoint(120, 90));
        QCOMPARE(showRequests.count(), 2);
    }

    // Save writes Width, Height and State under the screen prefix in the MainForm_Positions group;
    // a normal window stores State 0. Restore then gives a 300x200 window the stored 640x480.
    // Saving that restored window and restoring a third window checks that a round trip keeps the
    // size.
    void placementRoundTrip() {
        QMainWindow first;
        first.setGeometry(120, 90, 640, 480);
        WindowPlacement::Save(first);
        // The file is opened only after Save, so it is read as Save left it on disk.
        QSettings settings(home_->ConfigFolder() + "/Settings.ini", QSettings::IniFormat);
        settings.beginGroup("MainForm_Positions");
        QCOMPARE(settings.value(prefix() + "Width").toInt(), 640);
        QCOMPARE(settings.value(prefix() + "Height").toInt(), 480);
        QCOMPARE(settings.value(prefix() + "State").toInt(), 0);

        QMainWindow second;
        second.resize(300, 200);
        WindowPlacement::Restore(second);
        QCOMPARE(second.size(), QSize(640, 480));
        // Saving again without moving keeps the placement.
        WindowPlacement::Save(second);
        QMainWindow third;
        WindowPlacement::Restore(third);
        QCOMPARE(third.size(), QSize(640, 480));
    }

    // Only values under another prefix exist, so Restore finds nothing for this screen and the
    // window keeps 500x400. This holds as long as the real screen is not 1x1.
    void otherResolutionKeepsItsOwnPlacement() {
        QSettings settings(home_->ConfigFolder() + "/Settings.ini", QSettings::IniFormat);
        settings.beginGroup("MainForm_Positions");
        settings.setValue("MainForm1x1Width", 111);
        settings.setValue("MainForm1x1Height", 222);
        // sync writes the values to disk before Restore reads the file through its own QSettings.
        settings.sync();
        QMainWindow window;
        window.resize(500, 400);
        WindowPlacement::Restore(window);
        QCOMPARE(window.size(), QSize(500, 400));
    }

    // A stored State of 2 makes Restore maximise the window.
    void maximisedStateIsRestored() {
        QSettings settings(home_->ConfigFolder() + "/Settings.ini", QSettings::IniFormat);
        settings.beginGroup("MainForm_Positions");
        settings.setValue(prefix() + "Width", 700);
        settings.setValue(prefix() + "Height", 500);
        settings.setValue(prefix() + "State", 2);
        settings.sync();
        QMainWindow window;
        WindowPlacement::Restore(window);
        QVERIFY(window.windowState() & Qt::WindowMaximized);
    }

    // close() returns true when the close was accepted; closing is what saves the 777x555
    // placement, and the next window started picks it up.
    void mainWindowSavesOnClose() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->show();
        w->resize(777, 555);
        QVERIFY(w->close());
        QSettings settings(home_->ConfigFolder() + "/Settings.ini", QSettings::IniFormat);
        settings.beginGroup("MainForm_Positions");
        QCOMPARE(settings.value(prefix() + "Width").toInt(), 777);
        QCOMPARE(settings.value(prefix() + "Height").toInt(), 555);
        // The next window starts with that size.
        auto next = StartWindow(prompts);
        QCOMPARE(next->size(), QSize(777, 555));
    }
};

// Registers the class under its file name, tray_and_placement_test.
FERRISK_UI_TEST(TrayAndPlacementTest)
#include "tray_and_placement_test.moc"
