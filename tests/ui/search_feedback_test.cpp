// What the main window tells while and after it works: a file that nothing opens, status texts
// that never lose their end, the progress panel of each search, and the files a search could
// not search (in the panel and in the activity log).
#include "ui/main/frm_main.h"
#include "ui/main/threads_view.h"
#include "ui/results/desktop_opener.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

using namespace ferrisk;
using namespace ferrisk::test;

// Each test starts from a fresh test home holding a small tree made by init, and cleanup drops
// that home, so no test sees files, configuration or logs left by another.
class SearchFeedbackTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // Absolute path of the tree folder as a QString, built once in init and used both in the
    // stored configuration and in the texts the tests expect.
    QString tree_;

    // Stores a "Folders" configuration naming only the tree, starts and shows the window, runs one
    // search and waits for its end; it returns nullptr when startup or the wait fails, so the
    // caller's QVERIFY(w) stops the test instead of checking a window that is still searching.
    std::unique_ptr<TfrmMain> searchedWindow(ScriptedPrompts& prompts,
                                             const std::vector<std::string>& arguments = {}) {
        // Stored before StartWindow, because the window reads its configuration while it starts.
        StoreConfiguration("Folders", 1, {tree_.toStdString()}, true);
        auto w = StartWindow(prompts, arguments);
        if (!w)
            return nullptr;
        w->show();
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

    // Each row gives the exit status the fake xdg-open ends with and the text the error message
    // must then contain: 3 asks for an application for ".txt", 4 says the application failed.
    void aFileNothingOpensIsToldWithWhatToInstall_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("no application for the type") << 3 << "Install an application that opens \".txt\" files";
        QTest::newRow("the application failed") << 4 << "the application that should open it failed";
    }
    void aFileNothingOpensIsToldWithWhatToInstall() {
        QFETCH(int, status);
        QFETCH(QString, says);
        // An xdg-open that ends as the real one does when it cannot open the file.
        const std::string bin = home_->Dir().mkdir("bin").string();
        home_->Dir().write("bin/xdg-open", "#!/bin/sh\nexit " + std::to_string(status) + "\n");
        // owner_all makes the script executable; without it nothing could run it as xdg-open.
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        // The fake's folder comes first in PATH, so it is found before any real xdg-open, while
        // /usr/bin and /bin keep /bin/sh reachable for its first line.
        ScopedEnv path("PATH", bin + ":/usr/bin:/bin");
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts);
        QVERIFY(w);
        QTableView& view = w->Grid()->Grid();
        // The click selects the first row's file name cell, and Return then asks to open that
        // file.
        const QRect first = view.visualRect(view.model()->index(0, ResultsModel::Filename));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first.center());
        QTest::keyClick(&view, Qt::Key_Return);
        // QTRY_COMPARE polls until the prompt has been asked, since the failure may be reported
        // only after the key event has returned.
        QTRY_COMPARE(prompts.Captions(), QStringList{"Could Not Open"});
        QVERIFY(prompts.asked[0].text.startsWith("Ferrisk could not open " + tree_ + "/a.txt:"));
        QVERIFY2(prompts.asked[0].text.contains(says), qPrintable(prompts.asked[0].text));
        QCOMPARE(prompts.asked[0].icon, DialogIcon::Error);
    }

    // First the text alone for status -1 must name the package; then, with PATH holding only an
    // empty folder, OpenWithDesktop finds no xdg-open and must report through the prompts.
    void withoutXdgOpenTheMessageNamesThePackage() {
        QVERIFY(OpenFailureText(QUrl::fromLocalFile("/srv/a.pdf"), -1)
                    .contains("Install the package xdg-utils."));
        ScopedEnv path("PATH", home_->Dir().mkdir("empty").string());
        ScriptedPrompts prompts;
        OpenWithDesktop(QUrl::fromLocalFile("/srv/a.pdf"), prompts);
        QCOMPARE(prompts.Captions(), QStringList{"Could Not Open"});
        QVERIFY(prompts.asked[0].text.startsWith("Ferrisk could not open /srv/a.pdf:"));
    }

    void statusTextsAreElidedNeverCut() {
        ScriptedPrompts prompts;
        auto w = StartWindow(prompts);
        QVERIFY(w);
        // At 500 pixels the panel is too narrow for the long text, which forces it to be elided.
        w->resize(500, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QString text = "Found: 123456 files, total size: 2 MB (3 targets could not be "
                             "reached, 12 files not searched, the file index was not updated)";
        w->SetStatusText(0, text.toStdString());
        auto* panel = w->findChild<QLabel*>("MainStatusBarPanel0");
        QVERIFY(panel);
        QCOMPARE(w->StatusText(0), text); // the whole text is kept
        QVERIFY(panel->text() != text);
        // 0x2026 is the Unicode horizontal ellipsis; seeing it together with both ends of the text
        // shows the cut was made in the middle.
        QVERIFY(panel->text().contains(QChar(0x2026)));          // elided in the middle:
        QVERIFY(panel->text().startsWith("Found: 123456"));       // its start
        QVERIFY(panel->text().endsWith("was not updated)"));      // and its end stay
        QCOMPARE(panel->toolTip(), text);
        // Wide enough, it shows whole, without a tooltip.
        w->resize(1800, 400);
        // QTRY_COMPARE is needed because the panel is laid out again through events after the
        // resize.
        QTRY_COMPARE(panel->text(), text);
        QCOMPARE(panel->toolTip(), QString());
    }

    void filesNotSearchedAreListedAndLogged() {
        // The encrypted archive gives the search a member it cannot read, which must show as a
        // not-searched row.
        QFile::copy(QString(FERRISK_FIXTURES_DIR) + "/archives/encrypted.zip",
                    tree_ + "/encrypted.zip");
        ScriptedPrompts prompts;
        auto w = searchedWindow(prompts, {"/dev"});
        QVERIFY(w);
        QTreeWidget* panel = w->ThreadsView();
        QStringList notSearched;
        // Only rows whose second column starts with "Not searched" are kept, each joined with its
        // name so the whole list is compared at once.
        for (int i = 0; i < panel->topLevelItemCount(); ++i)
            if (panel->topLevelItem(i)->text(1).startsWith("Not searched"))
                notSearched << panel->topLevelItem(i)->text(0) + " " +
                                   panel->topLevelItem(i)->text(1);
        QCOMPARE(notSearched,
                 QStringList{tree_ + "/encrypted.zip|locked.txt Not searched: encrypted"});
        const QString log = ReadText(home_->DataFolder() + "/ferrisk.log");
        QVERIFY2(log.contains("not searched: " + tree_ + "/encrypted.zip|locked.txt (encrypted)"),
                 qPrintable(log));
        // The next search starts with an empty panel.
        QFile::remove(tree_ + "/encrypted.zip");
        w->StartOrStopSearch();
        QVERIFY(WaitForSearchEnd(*w));
        QCOMPARE(panel->topLevelItemCount(), 1);
        QCOMPARE(panel->topLevelItem(0)->text(0), tree_);
    }

    void manyFilesNotSearchedEndInOneCountingRow() {
        // The sink is driven directly, without a window, so the row limit can be checked on its
        // rows alone.
        ThreadsViewSink view;
        view.RunStarted();
        view.TargetStarted(0, TargetKind::Folder, "/srv");
        const int past = 3;
        for (int i = 0; i < ThreadsViewSink::kNotSearchedRows + past; ++i)
            view.FileNotSearched(0, "/srv/f" + std::to_string(i) + ".zip", "encrypted");
        // One target row, kNotSearchedRows named files and one counting row: the 3 calls past the
        // limit are not listed but add up to the "3 more files" line.
        QCOMPARE(int(view.rows.size()), 1 + ThreadsViewSink::kNotSearchedRows + 1);
        QCOMPARE(view.rows[1][0], std::string("/srv/f0.zip"));
        QCOMPARE(view.rows[1][1], std::string("Not searched: encrypted"));
        QCOMPARE(view.rows.back()[0],
                 std::string("3 more files not searched (the activity log lists them when it "
                             "is on)"));
        // A new run counts afresh.
        view.RunStarted();
        view.TargetStarted(0, TargetKind::Folder, "/srv");
        view.FileNotSearched(0, "/srv/g.zip", "encrypted");
        QCOMPARE(view.rows.back()[0], std::string("/srv/g.zip"));
    }
};

FERRISK_UI_TEST(SearchFeedbackTest)
#include "search_feedback_test.moc"
