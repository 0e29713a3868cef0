// Comforts of the main window: names for screen readers on its controls, file names elided in
// the middle with the whole path in a tooltip, and a notification from the tray icon when a long
// search ends while the window is out of sight.
#include "ui/main/frm_main.h"
#include "ui/main/tray_icon.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace ferrisk;
using namespace ferrisk::test;

// Each test starts from a home holding one one-byte file two long folder names deep under "tree",
// stored as the configuration "Folders", and starts a main window with scripted prompts.
class MainWindowComfortTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The absolute path of the searched folder, used to build the full path the grid should show.
    std::string tree_;

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        // The long folder names make the path far wider than the 80-pixel column set later, so the
        // name has to be elided.
        home_->Dir().write("tree/a rather long folder name/another long folder/report.doc", "x");
        tree_ = (home_->Dir().path() / "tree").string();
        StoreConfiguration("Folders", 1, {tree_}, true);
    }
    void cleanup() { home_.reset(); }

    void controlsHaveAccessibleNames_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        // Each row pairs a widget's objectName with the accessible name it must carry.
        QTest::newRow("mask") << "cbSearchWildcards"
                              << "File mask";
        QTest::newRow("mask inclusive") << "chbWildcardInclusive"
                                        << "File mask inclusive";
        QTest::newRow("text") << "cbSearchString"
                              << "Search text";
        QTest::newRow("text inclusive") << "chbSearchStringInclusive"
                                        << "Search text inclusive";
        QTest::newRow("fuzzy") << "chbFuzzySearch"
                               << "Fuzzy search";
        QTest::newRow("only selected") << "cbSearchOnlyTree"
                                       << "Search only selected resources";
        QTest::newRow("start") << "btnSearch"
                               << "Start or stop the search";
        QTest::newRow("clear progress") << "btnClearScanProgress"
                                        << "Clear scan progress";
        QTest::newRow("resources") << "lvThreads"
                                   << "Resources being searched";
        QTest::newRow("results") << "grdResult"
                                 << "Search results";
        QTest::newRow("tree") << "pnlNetworkTree"
                              << "Network tree";
        QTest::newRow("progress") << "ProgressBar"
                                  << "Search progress";
        QTest::newRow("first status section") << "MainStatusBarPanel0"
                                              << "Status 1";
    }
    void controlsHaveAccessibleNames() {
        QFETCH(QString, object);
        QFETCH(QString, name);
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        // The widget is looked up by objectName anywhere under the window; a missing one fails
        // that row before the name is compared.
        auto* widget = window->findChild<QWidget*>(object);
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), name);
    }

    void longFileNamesShowWholeInATooltip() {
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*window));
        QTableView& view = window->Grid()->Grid();
        QCOMPARE(view.textElideMode(), Qt::ElideMiddle);
        // Narrowing the column only changes how the name is drawn: the model still returns the
        // whole path.
        view.setColumnWidth(ResultsModel::Filename, 80);
        const QString path = QString::fromStdString(
            tree_ + "/a rather long folder name/another long folder/report.doc");
        QCOMPARE(window->Grid()->Model().CellText(0, ResultsModel::Filename), path);

        const QRect cell = view.visualRect(view.model()->index(0, ResultsModel::Filename));
        // A synthetic tooltip event is placed at the centre of the name cell, in viewport and
        // global coordinates, and sent to the viewport as a hover would be.
        QHelpEvent onName(QEvent::ToolTip, cell.center(),
                          view.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view.viewport(), &onName);
        // QTRY_COMPARE polls, because the tooltip may appear only after the event loop runs.
        QTRY_COMPARE(QToolTip::text(), path);

        // Other columns keep their own tooltips (none).
        QToolTip::hideText();
        // The same event on the Size cell must leave no tooltip showing.
        const QRect size = view.visualRect(view.model()->index(0, ResultsModel::Size));
        QHelpEvent onSize(QEvent::ToolTip, size.center(),
                          view.viewport()->mapToGlobal(size.center()));
        QApplication::sendEvent(view.viewport(), &onSize);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void longSearchOutOfSightIsAnnounced_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("longSeconds");
        QTest::addColumn<bool>("announced");
        // `longSeconds` is the threshold for a long search: 0 makes any search long, and 3600
        // makes this small search short. A notification is expected only when the window is hidden
        // or minimised and the search counts as long.
        QTest::newRow("hidden, long search") << "hidden" << 0 << true;
        QTest::newRow("minimised, long search") << "minimised" << 0 << true;
        QTest::newRow("shown, long search") << "shown" << 0 << false;
        QTest::newRow("hidden, short search") << "hidden" << 3600 << false;
    }
    void longSearchOutOfSightIsAnnounced() {
        QFETCH(QString, window);
        QFETCH(int, longSeconds);
        QFETCH(bool, announced);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        QVERIFY(w);
        // For "hidden" the window is never shown at all.
        if (window == "shown")
            w->show();
        else if (window == "minimised")
            w->showMinimized();
        w->SetLongSearchSeconds(longSeconds);
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        // The text counts the one file of one byte; an empty string means no notification was
        // given.
        QCOMPARE(w->Tray()->LastNotification(),
                 announced ? QString("Search finished\nFound: 1 files, total size: 1") : QString());
    }
};

FERRISK_UI_TEST(MainWindowComfortTest)
#include "main_window_comfort_test.moc"
