// A table file damaged while the desktop runs: the dialog that reads it again (or, when a search
// or the scheduler read it, the main window) moves it aside as at start-up and tells the user
// once, naming the file and where it went.
#include "catalogues/network_passwords.h"
#include "catalogues/table_problems.h"
#include "ui/dialog_test_support.h"
#include "ui/main/frm_main.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <thread>

using namespace ferrisk;
using namespace ferrisk::test;

class DamagedTablesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedPrompts prompts_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

    std::unique_ptr<TfrmMain> window() { return StartScriptedWindow(prompts_, boxes_, runner_); }

    QString database() const { return home_->DataFolder() + "/Database"; }

    void damage(const QString& file) {
        QFile damaged(database() + "/" + file);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("this is not a table\r\n\x01\x02\x03");
    }

    // `text` names the damaged file and the one file it was moved to, and the file is gone.
    void expectToldWhere(const QString& text, const QString& file) {
        const QStringList moved = QDir(database()).entryList({file + ".unreadable-*"}, QDir::Files);
        QCOMPARE(moved.size(), 1);
        QVERIFY(!QFile::exists(database() + "/" + file));
        QVERIFY2(text.contains(database() + "/" + file), qPrintable(text));
        QVERIFY2(text.contains(database() + "/" + moved[0]), qPrintable(text));
    }

    // Opens the dialog of menu item `item` as the user does and closes it with Esc.
    void openAndClose(TfrmMain& w, const char* item) {
        runner_.steps = {[](QDialog& d) {
            d.show();
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        }};
        auto* action = w.findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(runner_.opened.size(), 1);
        runner_.opened.clear();
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        prompts_ = ScriptedPrompts();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
        TakeTableProblems(); // nothing left over from an earlier test
    }
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        TakeTableProblems();
        home_.reset();
    }

    void dialogReadingItsTableAgainTellsOnce_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("item");
        QTest::newRow("credentials") << "netpath.tbl"
                                     << "mnuNetworkPasswords";
        QTest::newRow("filters") << "filters.tbl"
                                 << "mnuSearchFilters";
        QTest::newRow("FTP servers") << "ftpservers.tbl"
                                     << "mnuFTPServers";
        QTest::newRow("tasks") << "tasks.tbl"
                               << "mnuTasks";
    }
    void dialogReadingItsTableAgainTellsOnce() {
        QFETCH(QString, file);
        QFETCH(QString, item);
        auto w = window();
        QVERIFY(w);
        QVERIFY(prompts_.asked.empty());
        // The desktop runs with its lists read; then the file is damaged behind its back.
        w->ScheduleTimer()->stop(); // the dialog, not the scheduler, is to read tasks.tbl again
        damage(file);

        openAndClose(*w, qPrintable(item));
        QCOMPARE(boxes_.shown.size(), std::size_t(1));
        QCOMPARE(boxes_.shown[0].caption, QString("Warning"));
        QCOMPARE(boxes_.shown[0].icon, MessageBoxes::Icon::Warning);
        expectToldWhere(boxes_.shown[0].text, file);

        // The main window does not tell it a second time, nor does the dialog opened again.
        w->ReportDamagedTables();
        QVERIFY(prompts_.asked.empty());
        openAndClose(*w, qPrintable(item));
        QCOMPARE(boxes_.shown.size(), std::size_t(1));
    }

    void damageFoundBySearchOrSchedulerIsToldByTheWindow_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("credentials read by a search worker") << "netpath.tbl";
        QTest::newRow("tasks read by the schedule timer") << "tasks.tbl";
    }
    void damageFoundBySearchOrSchedulerIsToldByTheWindow() {
        QFETCH(QString, file);
        auto w = window();
        QVERIFY(w);
        QVERIFY(w->ScheduleTimer()->isActive());
        damage(file);
        if (file == "netpath.tbl") {
            // A share worker reads the credentials on its own thread.
            std::thread worker([] { TNetworkPasswords passwords; });
            worker.join();
        }
        // The window's timers find it: the schedule timer reads tasks.tbl again, and the
        // window tells what was found.
        QTRY_COMPARE(prompts_.Captions(), QStringList{"Damaged Table File"});
        QCOMPARE(prompts_.asked[0].icon, DialogIcon::Warning);
        expectToldWhere(prompts_.asked[0].text, file);
        QVERIFY(boxes_.shown.empty());

        // Once: nothing is told again.
        w->ReportDamagedTables();
        QCOMPARE(prompts_.asked.size(), std::size_t(1));
    }
};

FERRISK_UI_TEST(DamagedTablesTest)
#include "damaged_tables_test.moc"
