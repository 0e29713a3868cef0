// The main window driven by keys and the mouse as a user does: Enter, Ctrl+Enter and a double
// click on a row, Esc during a search, Tab through the controls, Ctrl+C on rows, the shortcuts
// in the menus; and the results' layout: the file name taking the free width, the sort arrow,
// the order after each search, column widths and splitters kept for the next start.
#include "engine/run/network_enumerator.h"
#include "engine/run/thread_manager.h"
#include "network/run_services.h"
#include "ui/main/frm_main.h"
#include "ui/network/frm_network_tree_view.h"
#include "ui/results/frm_grid.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <chrono>
#include <thread>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// Discovery that looks until it is stopped.
class EndlessEnumerator : public NetworkEnumerator {
public:
    // Sleeps in 5 ms steps until the token is cancelled, so a network search stays running until
    // it is stopped; with a null token it returns at once.
    Status Enumerate(const NetResource*, std::vector<NetResource>& entries,
                     const CancelToken* cancel) override {
        entries.clear();
        while (cancel && !cancel->IsCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Status::Ok();
    }
};

/// The name of the control that has the focus (a field's inner edit counts as its field).
QString focused() {
    // Climbs from the focused widget to the nearest ancestor that has an object name, and steps
    // over Qt's scroll-area viewport so that focus inside the grid or tree reports the view's own
    // name; gives an empty string when nothing has the focus.
    QWidget* w = QApplication::focusWidget();
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    if (w && w->objectName() == "qt_scrollarea_viewport")
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

class KeysAndLayoutTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    QString tree_;

    /// A shown, active window whose search of the fixture tree has ended.
    std::unique_ptr<TfrmMain> searchedWindow(ScriptedPrompts& prompts) {
        // A configuration naming the fixture folder is stored before the window starts, so the
        // search covers that folder.
        StoreConfiguration("Folders", 1, {tree_.toStdString()}, true);
        auto w = StartWindow(prompts);
        if (!w)
            return nullptr;
        w->show();
        w->activateWindow();
        // Every failure gives nullptr, so the caller's QVERIFY(w) fails instead of using a
        // half-started window.
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        w->StartOrStopSearch();
        if (!WaitForSearchEnd(*w))
            return nullptr;
        return w;
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        tree_ = QString::fromStdString((home_->Dir().path() / "tree").string());
    }
    void cleanup() { home_.reset(); }

    // Enter, keypad Enter and a double click open row 0, a.txt; Ctrl+Enter opens the folder that
    // row lies in, the fixture folder itself, so its suffix is empty.
    void rowsOpenByKeyAndDoubleClick_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("opened");
        QTest::newRow("Enter") << "enter"
                               << "/a.txt";
        QTest::newRow("keypad Enter") << "keypad"
                                      << "/a.txt";
        QTest::newRow("double click") << "double"
                                      << "/a.txt";
        QTest::newRow("Ctrl+Enter opens the folder") << "ctrl"
                                                     << "";
    }
    void rowsOpenByKeyAndDoubleClick() {
        QFETCH(QString, how);
        QFETCH(QString, opened);
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts);
        QVERIFY(w);
        QStringList urls;
        // The opener is replaced so the test records the cleaned local paths rather than launching
        // anything.
        w->Grid()->Actions().OpenUrl = [&](const QUrl& url) {
            urls << QDir::cleanPath(url.toLocalFile());
        };
        QTableView& view = w->Grid()->Grid();
        // Row 0 is a.txt, because a search ends sorted by file name, ascending.
        const QRect first = view.visualRect(view.model()->index(0, ResultsModel::Filename));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        QCOMPARE(view.currentIndex().row(), 0);
        if (how == "enter")
            QTest::keyClick(&view, Qt::Key_Return);
        else if (how == "keypad")
            QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == "double")
            QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, first.center());
        else
            QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
        // QTRY_COMPARE polls, so an open that is delivered later still counts.
        QTRY_COMPARE(urls, QStringList{tree_ + opened});
    }

    void escStopsARunningSearch() {
        MainWindowSetup setup;
        ScriptedPrompts prompts;
        prompts.yesNo = {0}; // search the network's shares
        setup.prompts = &prompts;
        // With no walk at start-up and EndlessEnumerator, the search started below keeps running
        // until Esc stops it.
        setup.walkNetworkWhenEmpty = false;
        setup.services = [] {
            RunServices services = MakeRunServices();
            services.networkEnumerator = [] { return std::make_unique<EndlessEnumerator>(); };
            return services;
        };
        StoreConfiguration("Network", 0, {}, true);
        auto w = std::make_unique<TfrmMain>(std::move(setup));
        QVERIFY(w->Startup());
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Without a search Esc does nothing to the window.
        QTest::keyClick(w->findChild<QComboBox*>("cbSearchWildcards"), Qt::Key_Escape);
        QVERIFY(!w->SearchRunning());
        w->StartOrStopSearch();
        QVERIFY(w->SearchRunning());
        // Esc sent to the grid, and not to a stop button, ends the search, and the status then
        // says it was stopped.
        QTest::keyClick(&w->Grid()->Grid(), Qt::Key_Escape);
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY2(w->StatusText(0).contains("stopped", Qt::CaseInsensitive),
                 qPrintable(w->StatusText(0)));
    }

    void tabFollowsTheReadingOrderAndLeavesTheGrid() {
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts);
        QVERIFY(w);
        w->findChild<QComboBox*>("cbSearchWildcards")->setFocus();
        QTRY_COMPARE(focused(), QString("cbSearchWildcards"));
        QStringList order{focused()};
        // Sixteen Tab presses after the starting control give the seventeen names expected below,
        // from the wildcards box to lvThreads.
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << focused();
        }
        const QStringList expected{
            "cbSearchWildcards",   "chbWildcardInclusive", "btnSearch",
            "cbSearchString",      "chbSearchStringInclusive", "chbFuzzySearch",
            "btnClearScanProgress", "cbSearchOnlyTree",    "chbSearchIndex",
            "btnSaveSearchResult", "btnShowHideColumns",   "btnLoadSaveResults",
            "btnClearSearchData",  "grdResult",            "FtvNetwork",
            "btnRefresh",          "lvThreads"};
        QCOMPARE(order, expected);
        // Shift+Tab goes back the same way, out of the grid too.
        w->Grid()->Grid().setFocus();
        // Backtab from grdResult reaches btnClearSearchData, the control just before it in the Tab
        // order.
        QTest::keyClick(&w->Grid()->Grid(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), QString("btnClearSearchData"));
    }

    void ctrlCCopiesTheSelectedRowsPaths() {
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts);
        QVERIFY(w);
        QTableView& view = w->Grid()->Grid();
        // Rows are picked by clicking the centre of their Size cell.
        auto rowCenter = [&](int row) {
            return view.visualRect(view.model()->index(row, ResultsModel::Size)).center();
        };
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCenter(2));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(0));
        // The clipboard is cleared first so that older text cannot match; rows 0 and 2 in
        // file-name order are a.txt and c.doc.
        QApplication::clipboard()->clear();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        // In the order shown, whatever order they were picked in.
        QCOMPARE(QApplication::clipboard()->text(),
                 tree_ + "/a.txt\n" + tree_ + "/c.doc");
    }

    void menusShowTheirShortcuts_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("keys");
        QTest::newRow("start") << "mnuStartSearch"
                               << "F5";
        QTest::newRow("folder") << "mnuSearchFolder"
                                << "Ctrl+Shift+O";
        QTest::newRow("configuration") << "mnuConfiguration"
                                       << "Ctrl+,";
        QTest::newRow("computers") << "mnuNetworkComputers"
                                   << "Ctrl+K";
        QTest::newRow("exit") << "mnuExit"
                              << "Ctrl+Q";
        QTest::newRow("help") << "mnuApplicationHelp"
                              << "F1";
    }
    void menusShowTheirShortcuts() {
        QFETCH(QString, item);
        QFETCH(QString, keys);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        QVERIFY(w);
        auto* action = w->findChild<QAction*>(item);
        QVERIFY(action);
        QCOMPARE(action->shortcut().toString(), keys);
    }

    void gridMenuShowsItsKeys() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        QVERIFY(w);
        QMap<QString, QString> shown;
        // Maps the text of each context-menu action that has a shortcut to that shortcut's text.
        for (QAction* action : w->Grid()->ContextMenu()->actions())
            if (!action->shortcut().isEmpty())
                shown[action->text()] = action->shortcut().toString();
        QCOMPARE(shown.value("Open"), QString("Return"));
        QCOMPARE(shown.value("Open Folder"), QString("Ctrl+Return"));
        // Copy Paths uses the platform's standard Copy key, so the expected text is built from
        // QKeySequence::Copy.
        QCOMPARE(shown.value("Copy &Paths"), QKeySequence(QKeySequence::Copy).toString());
    }

    void fileNameTakesTheFreeWidthAndTheArrowFollowsTheSort() {
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts);
        QVERIFY(w);
        QTableView& view = w->Grid()->Grid();
        QHeaderView* header = view.horizontalHeader();
        // The other columns keep their widths; the file name has the rest.
        QVERIFY(header->sectionSize(ResultsModel::Relevancy) <= 80);
        int others = 0;
        // The loop starts at column 1 and Filename is added on its own, so the sum is right only
        // while Filename is column 0.
        for (int c = 1; c < ResultsModel::ColumnCount; ++c)
            others += header->sectionSize(c);
        QCOMPARE(header->sectionSize(ResultsModel::Filename) + others,
                 view.viewport()->width());
        // After the search: by file name, ascending, with its arrow.
        QCOMPARE(header->sortIndicatorSection(), int(ResultsModel::Filename));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        // A click on Size sorts by it, largest first, and a second click turns it round.
        const int x = header->sectionViewportPosition(ResultsModel::Size) + 5;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(header->sortIndicatorSection(), int(ResultsModel::Size));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        // Descending puts the largest file, 11 bytes, first; after the second click the smallest,
        // 3 bytes, comes first.
        QCOMPARE(w->Grid()->Model().CellText(0, ResultsModel::Size), QString("11"));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
        QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(w->Grid()->Model().CellText(0, ResultsModel::Size), QString("3"));
        // The next search ends in the same order as every search.
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        // The new search puts the sort back to Filename, ascending, whatever sort the user chose.
        QCOMPARE(header->sortIndicatorSection(), int(ResultsModel::Filename));
        QCOMPARE(w->Grid()->Model().CellText(0, ResultsModel::Filename), tree_ + "/a.txt");
    }

    void columnsAndSplittersAreKeptForTheNextStart() {
        ScriptedPrompts prompts;
        QList<int> splitter;
        {
            auto w = StartWindow(prompts);
            QVERIFY(w);
            w->show();
            QHeaderView* header = w->Grid()->Grid().horizontalHeader();
            header->resizeSection(ResultsModel::Size, 150);
            // Date is moved to visual position 1, right after the first column.
            header->moveSection(header->visualIndex(ResultsModel::Date), 1);
            auto* results = w->findChild<QSplitter*>("splResults");
            results->setSizes({500, 300});
            splitter = results->sizes();
            // Closing the window has to succeed for the layout to be kept for the next start.
            QVERIFY(w->close());
        }
        auto next = StartWindow(prompts);
        QVERIFY(next);
        next->show();
        QHeaderView* header = next->Grid()->Grid().horizontalHeader();
        QCOMPARE(header->sectionSize(ResultsModel::Size), 150);
        QCOMPARE(header->visualIndex(ResultsModel::Date), 1);
        // The file name column still stretches after the widths are restored.
        QCOMPARE(header->sectionResizeMode(ResultsModel::Filename), QHeaderView::Stretch);
        // The comparison uses the sizes the splitter actually took after setSizes, not the 500 and
        // 300 asked for.
        QCOMPARE(next->findChild<QSplitter*>("splResults")->sizes(), splitter);
    }
};

FERRISK_UI_TEST(KeysAndLayoutTest)
#include "keys_and_layout_test.moc"
