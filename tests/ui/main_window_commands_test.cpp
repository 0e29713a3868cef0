// The main window's menus and commands: captions with their access keys, the help window, Reset
// Dialogs State, the activity log of a "/dev" run, and errors that escape a handler.
#include "engine/run/activity_log.h"
#include "ui/common/dialog_state_store.h"
#include "ui/main/frm_main.h"
#include "ui/main/help_window.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// Separators are skipped, so the list holds only the item texts, access-key ampersands included.
QStringList captions(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

/// An object whose event handler fails.
class Failing : public QObject {
public:
    // Only QEvent::User throws; every other event goes to the base handler as usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};

} // namespace

class MainWindowCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

private slots:
    void init() { home_ = std::make_unique<UiTestHome>(); }
    // `LoggingEnabled` is set back to false before the home folder is removed.
    void cleanup() {
        LoggingEnabled = false;
        home_.reset();
    }

    void menuCaptions_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("File") << "mmnFile"
                              << "&File"
                              << QStringList{"&Load Configuration", "&Save Configuration",
                                             "S&tart Search", "Search a &Folder...",
                                             "&Reset Dialogs State", "&Exit"};
        QTest::newRow("Tools") << "mmnTools"
                               << "&Tools"
                               << QStringList{"&Configuration",       "&Network Computers",
                                              "N&etwork Passwords",   "&Map Network Drive",
                                              "&Unmap Network Drive", "&FTP Servers"};
        QTest::newRow("Search Tasks")
            << "mmnSearchTasks"
            << "&Search Tasks"
            << QStringList{"&Tasks && Schedules", "T&asks Results", "&Search Filters"};
        QTest::newRow("View") << "mmnView"
                              << "&View"
                              << QStringList{"S&how columns...", "&Sort result by...", "&Preview",
                                             "&Next Hit", "P&revious Hit"};
        QTest::newRow("Help") << "mmnHelp"
                              << "&Help" << QStringList{"&Application Help", "About"};
    }
    void menuCaptions() {
        QFETCH(QString, menu);
        QFETCH(QString, caption);
        QFETCH(QStringList, items);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        auto* m = w->findChild<QMenu*>(menu);
        QVERIFY(m);
        QCOMPARE(m->title(), caption);
        QCOMPARE(captions(m), items);
    }

    void viewMenuCommandsReachTheGrid() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        auto* showColumns = w->findChild<QMenu*>("mnuShowColumns");
        QCOMPARE(captions(showColumns),
                 QStringList({"&Show", "&Hide", "&Hide All Except FileName", "&Show All"}));
        // The second action, "&Hide", carries the submenu that lists the columns to hide.
        QMenu* hide = showColumns->actions()[1]->menu();
        QCOMPARE(captions(hide), QStringList({"&Hide Size", "H&ide Date", "Hi&de Time",
                                              "Hid&e Attributes", "Hide &Relevancy"}));
        auto* sort = w->findChild<QMenu*>("mnuSortResult");
        QCOMPARE(captions(sort),
                 QStringList({"&Sort by Filename", "S&ort by Size", "So&rt by Date",
                              "Sor&t by Time", "Sort &by Attributes", "Sort b&y Relevancy"}));
    }

    void helpShowsTheUserGuide() {
        QVERIFY(HelpWindow::GuideText().startsWith("# "));
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->show();
        // Focus is put on the mask field first, since the help window opens at the section of the
        // focused control.
        w->findChild<QComboBox*>("cbSearchWildcards")->setFocus();
        w->findChild<QAction*>("mnuApplicationHelp")->trigger();
        auto* help = w->findChild<HelpWindow*>("frmHelp");
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(!help->Browser().toPlainText().isEmpty());
        // Opened at the section of the focused control.
        QVERIFY(help->Browser().textCursor().block().text().startsWith("Searching"));
        QCOMPARE(w->findChild<QAction*>("mnuApplicationHelp")->shortcut(),
                 QKeySequence(QKeySequence::HelpContents));
    }

    void resetDialogsStateForgetsTheAnswers() {
        // A stored answer is recorded first. After the reset, `StoredValue` gives -1 for it, and
        // nothing is asked or shown.
        DialogStateStore::Record("Search Selected Resources", false);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        w->findChild<QAction*>("mnuResetDialogsState")->trigger();
        QCOMPARE(DialogStateStore::StoredValue("Search Selected Resources"), -1);
        QVERIFY(prompts.asked.empty()); // no question, no message
    }

    void devSwitchWritesTheActivityLog() {
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Nightly", 1, {(home_->Dir().path() / "tree").string()}, false);
        ScriptedPrompts prompts;
        {
            // The window lives in a block so that it is closed and destroyed before the log is
            // read.
            auto w = StartWindow(prompts, {"/DEV", "/c", "Nightly", "/W", "*.doc", "/start"});
            QVERIFY(w);
            QVERIFY(WaitForSearchEnd(*w));
            QVERIFY(w->close());
        }
        // Lines end with CRLF. `has` matches only the text after a "|", so whatever the line holds
        // before it is ignored.
        const QStringList lines = ReadText(home_->DataFolder() + "/ferrisk.log").split("\r\n");
        auto has = [&](const QString& text) {
            for (const QString& line : lines)
                if (line.endsWith("|" + text))
                    return true;
            return false;
        };
        QVERIFY(has("***** Program Start *****"));
        QVERIFY(has("Started with parameters: ferrisk /DEV /c Nightly /W *.doc /start"));
        QVERIFY(has("Configuration loaded: Nightly"));
        QVERIFY(has("Start GUI search: FileMask: '*.doc', Inclusive: 'True', Search Text: '', "
                    "Inclusive: 'True', Fuzzy: 'False'"));
        QVERIFY(has("GUI search:  Found: 1 files    Total size: 3"));
        QVERIFY(has("***** Program Stop  *****"));
    }

    void errorsInHandlersDoNotEndTheProgram() {
        Failing failing;
        QEvent event(QEvent::User);
        // The exception does not escape `sendEvent`, which returns false instead.
        QVERIFY(!QApplication::sendEvent(&failing, &event)); // reported, not thrown
        QEvent other(QEvent::Timer);
        // A later event of another type is still handled by the same object.
        QApplication::sendEvent(&failing, &other); // the object goes on working
    }
};

FERRISK_UI_TEST(MainWindowCommandsTest)
#include "main_window_commands_test.moc"
