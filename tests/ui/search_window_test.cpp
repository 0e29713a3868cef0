// Searching from the main window: the checks and questions before a start, a real search of a
// local folder to its end texts, the rows in the grid and the threads view, the history log, and
// stopping a run.
#include "catalogues/config.h"
#include "engine/run/thread_manager.h"
#include "network/run_services.h"
#include "network/samba_server.h"
#include "network/smb_share_client.h"
#include "ui/main/frm_main.h"
#include "ui/main/tray_icon.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// Looks a widget up by object name and aborts the whole test run through qFatal when none exists,
// so a renamed widget fails at once instead of leaving the test to dereference a null pointer.
template <typename T> T* child(QWidget& window, const char* name) {
    T* w = window.findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Reads the Filename column row by row in the model's current order, so a comparison checks both
// which files were found and how they are sorted.
QStringList gridNames(TfrmMain& window) {
    QStringList names;
    const ResultsModel& model = window.Grid()->Model();
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.CellText(r, ResultsModel::Filename);
    return names;
}

} // namespace

// init gives each test slot a fresh UiTestHome holding the fixture tree, and cleanup drops it, so
// configuration and history files never carry over from one slot to the next.
class SearchWindowTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // Absolute path of the fixture folder "tree", set in init; it is written into the stored
    // configuration and is also the prefix of every expected grid name and threads-view row.
    QString tree_;

    /// A window whose default configuration lists the fixture tree (SEARCHOPTION 1).
    std::unique_ptr<TfrmMain> folderWindow(ScriptedPrompts& prompts) {
        // The configuration has to be stored before StartWindow, because the window is built from
        // the configuration that is stored at that moment.
        StoreConfiguration("Folders", 1, {tree_.toStdString()}, true);
        return StartWindow(prompts);
    }

    // Both fields are always written, so the default empty text clears any search text left over
    // from an earlier step.
    void setFields(TfrmMain& w, const QString& mask, const QString& text = {}) {
        child<QComboBox>(w, "cbSearchWildcards")->setEditText(mask);
        child<QComboBox>(w, "cbSearchString")->setEditText(text);
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        // The later checks show what the tree holds: four files, namely a.txt (5 bytes), b.txt,
        // sub/d.txt (11 bytes, the only file holding "ddd") and a 3-byte file matching "c.*". The
        // three .txt files total 23 bytes, so b.txt has 7.
        MakeSmallTree(home_->Dir(), "tree");
        tree_ = QString::fromStdString((home_->Dir().path() / "tree").string());
    }
    void cleanup() { home_.reset(); }

    // Follows one run from the click to its end: the controls change while it runs, then the
    // status texts, grid order, threads row and history log are checked, and finally a second run
    // is checked.
    void searchOfAFolderEndsWithItsTotals() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        setFields(*w, "*.txt");
        auto* button = child<QPushButton>(*w, "btnSearch");
        QTest::mouseClick(button, Qt::LeftButton);
        // The click starts the run synchronously, so the window reports it as running as soon as
        // mouseClick returns.
        QVERIFY(w->SearchRunning());
        QCOMPARE(button->text(), QString("Stop Search"));
        QCOMPARE(button->toolTip(), QString("Stop Search"));
        QCOMPARE(w->findChild<QAction*>("mnuStartSearch")->text(), QString("Stop Search"));
        QVERIFY(!child<QComboBox>(*w, "cbSearchWildcards")->isEnabled());
        QVERIFY(!child<QMenu>(*w, "mmnFile")->menuAction()->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "btnClearSearchData")->isEnabled());
        // The search button stays enabled during a run, because the same button stops it.
        QVERIFY(button->isEnabled());
        QVERIFY(w->Tray()->Animating());

        // The threads finish asynchronously, so every check after this line is only meaningful
        // once WaitForSearchEnd has seen the run end.
        QVERIFY(WaitForSearchEnd(*w));
        // 23 = 5 (a.txt) + 7 (b.txt) + 11 (sub/d.txt), the three files matching "*.txt".
        QCOMPARE(w->StatusText(0), QString("Found: 3 files, total size: 23"));
        QCOMPARE(w->StatusText(1), QString("Active threads: 0"));
        QVERIFY(!w->ProgressBar()->isVisible());
        QCOMPARE(button->text(), QString("Start Search"));
        // The menu item keeps an ampersand accelerator in its text, which the button text does not
        // have.
        QCOMPARE(w->findChild<QAction*>("mnuStartSearch")->text(), QString("S&tart Search"));
        QVERIFY(child<QComboBox>(*w, "cbSearchWildcards")->isEnabled());
        QVERIFY(child<QMenu>(*w, "mmnFile")->menuAction()->isEnabled());
        QVERIFY(!w->Tray()->Animating());
        QCOMPARE(w->Tray()->Tip(), QString("Ferrisk"));

        // The grid is sorted by file name, ascending, at the end of every run.
        const QString sep = "/";
        const QStringList ascending{tree_ + sep + "a.txt", tree_ + sep + "b.txt",
                                    tree_ + sep + "sub/d.txt"};
        // Whole paths are compared, so "sub/d.txt" sorts after "b.txt" because 's' comes after
        // 'b'.
        QCOMPARE(gridNames(*w), ascending);
        // Row 0 is a.txt, whose 5 bytes appear as the plain number "5".
        QCOMPARE(w->Grid()->Model().CellText(0, ResultsModel::Size), QString("5"));

        QTreeWidget* threads = w->ThreadsView();
        // There is one row per searched root. Here that is the single configured folder, with 3
        // files found.
        QCOMPARE(threads->topLevelItemCount(), 1);
        QCOMPARE(threads->topLevelItem(0)->text(0), tree_);
        QCOMPARE(threads->topLevelItem(0)->text(1), QString("Stopped (Complete)"));
        QCOMPARE(threads->topLevelItem(0)->text(2), QString("3"));

        // The four lines each end in CR LF, so splitting on CR LF gives five parts, and the last
        // part is empty.
        const QStringList lines = ReadText(w->HistoryLogPath()).split("\r\n");
        QCOMPARE(lines.size(), 5); // four lines, each ended by CR LF
        QVERIFY(QRegularExpression("^------------ Starting search: .+ ------------$")
                    .match(lines[0])
                    .hasMatch());
        QCOMPARE(lines[1], QString("  File mask: *.txt"));
        QCOMPARE(lines[2], QString("  Found: 3 files    Total size: 23"));
        QVERIFY(QRegularExpression("^------------ Search stoped:   .+ ------------$")
                    .match(lines[3])
                    .hasMatch());

        // The second run ends in the same order, even after a sort by file name in between,
        // and its progress panel shows only its own rows.
        w->Grid()->SortColumn(ResultsModel::Filename);
        // SortColumn on the column that is already ascending reverses it, so sub/d.txt comes
        // first. The next run has to restore the ascending order.
        QCOMPARE(gridNames(*w).first(), tree_ + sep + "sub/d.txt");
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(gridNames(*w), ascending);
        // Still one row, not two: starting the second run replaced the rows of the first.
        QCOMPARE(threads->topLevelItemCount(), 1);
    }

    void searchOfAShareEndsWithItsTotals() {
        // The test is skipped, with the reason given, whenever ShareTestSkipReason returns a
        // non-empty text.
        if (const std::string why = ShareTestSkipReason(); !why.empty())
            QSKIP(why.c_str());
        SambaServer server;
        QVERIFY(server.Start());
        server.Write("public", "a.txt", "alpha");
        server.Write("public", "docs/report.txt", "quarterly");
        server.Write("public", "docs/notes.md", "notes");
        // The share is listed in UNC form with backslashes, as the result names below are too.
        StoreConfiguration("Shares", 1, {"\\\\127.0.0.1\\public"}, true);

        ScriptedPrompts prompts;
        MainWindowSetup setup;
        setup.commandLine = "ferrisk";
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        // The port is copied into the lambdas, so every share client the services factory makes
        // connects to this test server rather than to a default port.
        const int port = server.Port();
        setup.services = [port] {
            RunServices services = MakeRunServices();
            services.shareClient = [port] {
                SmbOptions options;
                options.port = port;
                return std::unique_ptr<ShareClient>(new SmbShareClient(options));
            };
            return services;
        };
        TfrmMain w(std::move(setup));
        QVERIFY(w.Startup());
        setFields(w, "*.txt");
        QTest::mouseClick(child<QPushButton>(w, "btnSearch"), Qt::LeftButton);
        QVERIFY(WaitForSearchEnd(w));
        // Only a.txt ("alpha", 5 bytes) and docs/report.txt ("quarterly", 9 bytes) match "*.txt",
        // and 5 + 9 = 14. notes.md is left out.
        QCOMPARE(w.StatusText(0), QString("Found: 2 files, total size: 14"));
        QCOMPARE(gridNames(w), QStringList({"\\\\127.0.0.1\\public\\a.txt",
                                            "\\\\127.0.0.1\\public\\docs\\report.txt"}));
        QTreeWidget* threads = w.ThreadsView();
        QCOMPARE(threads->topLevelItemCount(), 1);
        QCOMPARE(threads->topLevelItem(0)->text(1), QString("Stopped (Complete)"));
        QCOMPARE(threads->topLevelItem(0)->text(2), QString("2"));
    }

    // Each row gives the inputs of one run and the found count and history mask it must produce.
    void maskAndTextRules_data() {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("masksInclusive");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("historyMask");
        // An empty mask with the checkbox off still finds all 4 files, and the history log records
        // it as "*.*".
        QTest::newRow("empty exclusive mask searches all") << "" << false << ""
                                                           << "4"
                                                           << "*.*";
        QTest::newRow("exclusive mask") << "*.txt" << false << ""
                                        << "1"
                                        << "*.txt";
        // Text made only of spaces counts as no text: all 4 files are found and the log gets no
        // "Search text" line.
        QTest::newRow("blank text is no text") << "*.*" << true << "   "
                                               << "4"
                                               << "*.*";
        // "ddd" occurs only in sub/d.txt, so exactly 1 file is found.
        QTest::newRow("text inside files") << "*.*" << true << "ddd"
                                           << "1"
                                           << "*.*";
    }
    void maskAndTextRules() {
        QFETCH(QString, mask);
        QFETCH(bool, masksInclusive);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QFETCH(QString, historyMask);
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        setFields(*w, mask, text);
        // The checkbox is set after the fields and before the start, so the run reads both.
        child<QCheckBox>(*w, "chbWildcardInclusive")->setChecked(masksInclusive);
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(w->StatusText(0).startsWith("Found: " + found + " files"));
        const QStringList lines = ReadText(w->HistoryLogPath()).split("\r\n");
        QCOMPARE(lines[1], "  File mask: " + historyMask);
        // With an empty mask, the window sets the checkbox back to checked and labels it
        // "Inclusive" when the run starts.
        if (mask.isEmpty()) {
            QVERIFY(child<QCheckBox>(*w, "chbWildcardInclusive")->isChecked());
            QCOMPARE(child<QCheckBox>(*w, "chbWildcardInclusive")->text(), QString("Inclusive"));
        }
        // A search text line only when there is a search text.
        QCOMPARE(lines[2].startsWith("  Search text: "), !text.isEmpty());
    }

    void historyKeepsOneEntryPerTextWithoutCase() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        setFields(*w, "*.TXT");
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        setFields(*w, "*.txt");
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        // A case-insensitive filter for "*.txt" finds the preset "*.txt;*.ini" and the "*.TXT"
        // typed first. The second run's "*.txt" adds no entry, because an entry that differs only
        // in case already exists.
        QCOMPARE(w->MaskHistory().Entries().filter("*.txt", Qt::CaseInsensitive),
                 QStringList({"*.txt;*.ini", "*.TXT"}));
        // The preset entries come first and the new entry last, each ended by CR LF.
        QCOMPARE(
            ReadText(home_->DataFolder() + "/wildcards.txt"),
            QString(
                "*.*\r\n*.mp3;*.avi;*.mov\r\n*.txt;*.ini\r\n*.doc;*.xls\r\n*.vbs\r\n*.TXT\r\n"));
        // The empty search text is an entry like any other.
        QCOMPARE(ReadText(home_->DataFolder() + "/sh_strings.txt"), QString("\r\n"));
    }

    void stopDuringARun() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        w->StartOrStopSearch();
        QVERIFY(w->SearchRunning());
        w->StartOrStopSearch(); // stops, asking nothing
        // The second call returns before the threads have finished, so the status asks the user to
        // wait until WaitForSearchEnd sees the end.
        QCOMPARE(w->StatusText(0), QString("Wait for terminate threads"));
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(w->StatusText(0).startsWith("Found: "));
        QCOMPARE(child<QPushButton>(*w, "btnSearch")->text(), QString("Start Search"));
        QVERIFY(prompts.asked.empty());
        // A stopped run still writes its closing line to the history log.
        QVERIFY(ReadText(w->HistoryLogPath()).contains("Search stoped:"));
    }

    void emptyComputerListQuestion() {
        StoreConfiguration("Empty", 1, {}, true);
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        // No: nothing starts.
        prompts.yesNo = {1};
        // The scripted answer index 1 stands for No, as the comment above says, so the warning is
        // shown and nothing starts.
        w->StartOrStopSearch();
        QCOMPARE(prompts.Captions(), QStringList({"Search Shares Only"}));
        QCOMPARE(prompts.asked[0].icon, DialogIcon::Warning);
        QCOMPARE(prompts.asked[0].lines, 5);
        QVERIFY(!w->SearchRunning());
        // Yes, and the dialog leaves the list empty: nothing starts either.
        int opened = -1;
        // The configuration dialog is replaced by a lambda that only records which page was asked
        // for.
        w->OpenConfigurationDialog = [&](int page) { opened = page; };
        prompts.yesNo = {0};
        w->StartOrStopSearch();
        // Yes opens the network search page. The list is still empty when the dialog returns, so
        // the start is abandoned.
        QCOMPARE(opened, int(TfrmMain::NetSearchPage));
        QVERIFY(!w->SearchRunning());
        // Yes, and the dialog adds the folder: the run starts.
        w->OpenConfigurationDialog = [&](int) {
            // The list is filled while the dialog would be open; the start checks it again after
            // the dialog returns, so this run goes ahead and finds all 4 files.
            w->Config()->ListComputers = {tree_.toStdString()};
        };
        prompts.yesNo = {0};
        w->StartOrStopSearch();
        QVERIFY(w->SearchRunning());
        QVERIFY(WaitForSearchEnd(*w));
        QVERIFY(w->StatusText(0).startsWith("Found: 4 files"));
    }

    void onlySelectedResources() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        auto* onlyTree = child<QCheckBox>(*w, "cbSearchOnlyTree");
        // Checking the box shows its information prompt at once, before any search is started.
        QTest::mouseClick(onlyTree, Qt::LeftButton);
        QCOMPARE(prompts.Captions(), QStringList({"Search Selected Resources"}));
        QCOMPARE(prompts.asked[0].lines, 8);
        // Nothing selected: the message, and no run.
        std::vector<std::string> selection;
        // The lambda captures selection by reference, so each later assignment to selection
        // changes what the next start sees.
        w->SelectedResourcesSource = [&] { return selection; };
        w->StartOrStopSearch();
        QCOMPARE(prompts.Captions().last(), QString("Select Resources"));
        QVERIFY(prompts.asked.back().text.startsWith(
            "Please select resources here to the right before you can continue.\r"));
        QVERIFY(!w->SearchRunning());
        // A selected folder is searched.
        selection = {(tree_ + "/sub").toStdString()};
        // With only tree/sub selected, just sub/d.txt is found: 1 file of 11 bytes.
        w->StartOrStopSearch();
        QVERIFY(w->SearchRunning());
        // The request handed to the coordinator carries the onlySelected flag.
        QVERIFY(w->Coordinator()->Request().onlySelected);
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), QString("Found: 1 files, total size: 11"));
    }

    void clearScanProgressAsksFirst() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->ThreadsView()->topLevelItemCount(), 1);
        // Answer index 1 (No) keeps the threads rows; the answer index 0 (Yes) given next removes
        // them.
        prompts.yesNo = {1};
        w->ClearScanProgress();
        QCOMPARE(prompts.asked.back().text,
                 QString("Are you sure you want to clear all scan progress?\r"));
        QCOMPARE(prompts.asked.back().caption, QString("Clearing Scan Progress"));
        QCOMPARE(w->ThreadsView()->topLevelItemCount(), 1);
        prompts.yesNo = {0};
        w->ClearScanProgress();
        QCOMPARE(w->ThreadsView()->topLevelItemCount(), 0);
        // Rows of a later run start afresh.
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        // Column 2 holds the found count. It reads 4, the whole tree, for the single row of the
        // new run.
        QCOMPARE(w->ThreadsView()->topLevelItem(0)->text(2), QString("4"));
    }

    void enterInTheMaskFieldStarts() {
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        // The window is shown so that the key event goes through the line edit's normal handling.
        w->show();
        auto* mask = child<QComboBox>(*w, "cbSearchWildcards");
        mask->setFocus();
        // Return in the mask combo's line edit starts the run directly.
        QTest::keyClick(mask->lineEdit(), Qt::Key_Return);
        QVERIFY(w->SearchRunning());
        QVERIFY(WaitForSearchEnd(*w));
    }

    // As a user does it: the label's accelerator gives the field the focus, the text is typed
    // into the focused widget and Enter starts the search.
    void enterInEitherFieldStartsTheSearch_data() {
        // Each row gives the Alt accelerator of a field's label, the field it must focus, the text
        // typed and the expected status.
        QTest::addColumn<int>("accelerator");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        // (Not "*.doc": the field completes it to the history entry "*.doc;*.xls".)
        QTest::newRow("file mask") << int(Qt::Key_A) << "cbSearchWildcards"
                                   << "c.*"
                                   << "Found: 1 files, total size: 3";
        // "ddd" is found only in sub/d.txt: 1 file of 11 bytes.
        QTest::newRow("search text") << int(Qt::Key_X) << "cbSearchString"
                                     << "ddd"
                                     << "Found: 1 files, total size: 11";
    }
    void enterInEitherFieldStartsTheSearch() {
        QFETCH(int, accelerator);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        ScriptedPrompts prompts;
        auto w = folderWindow(prompts);
        w->show();
        // The window must be active before Alt shortcuts reach it, so the test waits for
        // activation before pressing any key.
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key(accelerator), Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), child<QComboBox>(*w, qPrintable(field)));
        // Ctrl+A selects any text already in the field, so the typed text replaces it instead of
        // being appended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(w->SearchRunning());
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(w->StatusText(0), found);
        // The field still holds exactly what was typed, with no history completion added.
        QCOMPARE(child<QComboBox>(*w, qPrintable(field))->currentText(), typed);
    }
};

FERRISK_UI_TEST(SearchWindowTest)
#include "search_window_test.moc"
