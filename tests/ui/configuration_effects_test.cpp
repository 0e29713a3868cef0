// What the active configuration's "Store search history" and "Display columns" boxes do in the
// main window: history off keeps the mask and text histories from being written or offered; the
// column boxes choose the grid's columns when a configuration is loaded or a box changes.
#include "catalogues/config.h"
#include "ui/config/frm_config.h"
#include "ui/dialog_test_support.h"
#include "ui/main/frm_main.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

struct StoredSettings {
    bool history = true;
    bool size = true, dateTime = true, attributes = true, relevancy = true;
};

/// Stores the default configuration "Folders" over `folder` with the given boxes.
void storeConfiguration(const std::string& folder, const StoredSettings& settings) {
    // The main-role configuration is built in memory and then saved, so `start` finds it as the
    // stored default when the window starts up.
    TConfig config(ConfigRole::Main);
    config.NAME = "Folders";
    config.SEARCHOPTION = 1;
    // The list holds just `folder`, so the configuration names only the small tree made in `init`.
    config.ListComputers = {folder};
    config.SCHEDULER = false;
    // Both arguments come from `settings`; `{}` keeps every box on, and a designated initializer
    // such as `{.history = false}` changes only the box it names.
    config.SEARCHHISTORY = settings.history;
    config.SetDisplayColumns(settings.size, settings.dateTime, settings.attributes,
                             settings.relevancy);
    // The appended entry is marked default before `SaveFile`, so the saved file already carries
    // the mark that start-up reads.
    config.MarkDefault(config.AppendCurrent());
    config.SaveFile();
}

// `WriteOnly` truncates, so the file holds exactly `bytes`. A failed open ends the whole run
// through `qFatal` instead of failing one test. The `QFile` destructor closes and flushes the
// file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// Gives the entry texts in box order, or an empty list for an empty box, so a whole-list compare
// also checks order and duplicates.
QStringList items(const QComboBox* box) {
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries << box->itemText(i);
    return entries;
}

// Walks every grid column from 0 to `ColumnCount - 1`, so the result is in ascending order.
// Expected lists must be written ascending too, for example `{1, 4}` when Size and Attributes are
// hidden.
QList<int> hiddenColumns(const TfrmMain& window) {
    QList<int> hidden;
    for (int c = 0; c < ResultsModel::ColumnCount; ++c)
        if (!window.Grid()->ColumnVisible(c))
            hidden << c;
    return hidden;
}

/// Plays the configuration dialog as a user: clicks the boxes named in `click` on their pages,
/// then OK.
ScriptedRunner::Step clickInConfiguration(QList<QPair<int, QString>> click) {
    // `click` is captured by value, so the step keeps its own copy of the list after the caller's
    // list is gone. Any other dialog class ends the run with its object name.
    return [click](QDialog& d) {
        auto* dialog = qobject_cast<TfrmConfig*>(&d);
        if (!dialog)
            qFatal("a %s was opened instead", qPrintable(d.objectName()));
        // The dialog is shown first, so its boxes are laid out and the mouse clicks land on real
        // geometry.
        dialog->show();
        for (const auto& [page, name] : click) {
            // The page is switched before the box is looked up and clicked, because a box on a
            // page that is not current cannot take the click.
            dialog->SetPage(page);
            // On the box itself: a click right of a short caption misses the button.
            auto* box = Child<QCheckBox>(*dialog, qPrintable(name));
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        // The dialog's result goes back to the runner, which uses it as the exit code of the
        // dialog it was asked to run.
        Press(*dialog, "btnOK");
        return dialog->result();
    };
}

} // namespace

// Each test starts from a fresh home folder, tree, scripted message boxes and scripted dialog
// runner, all made in `init`.
class ConfigurationEffectsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The file-system path of the "tree" folder, written into the stored configuration as the
    // place to search.
    std::string tree_;
    ScriptedBoxes boxes_;
    // It plays the dialogs the window opens with its `steps`, in order. `cleanup` requires that no
    // dialog opened without a step.
    ScriptedRunner runner_;

    // `prompts` is stored by address in the setup, so it must outlive the window. The result is
    // null if `Startup` fails or the window does not become active in time; callers check it with
    // `QVERIFY`.
    std::unique_ptr<TfrmMain> start(ScriptedPrompts& prompts) {
        MainWindowSetup setup;
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        setup.dialogs = ScriptedContext(boxes_, runner_);
        auto window = std::make_unique<TfrmMain>(std::move(setup));
        if (!window->Startup())
            return nullptr;
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        return window;
    }

    /// Types `mask` into the mask field (reached by its accelerator) and presses Enter; waits
    /// for the end of the search.
    static bool searchFor(TfrmMain& window, const QString& mask) {
        // The key clicks below go to the focus widget of the active window, so after a dialog has
        // closed the window must be made active again.
        window.activateWindow(); // back from a dialog
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // Alt+A reaches the mask field through its accelerator. The Ctrl+A that follows selects
        // the old text, so the typed mask replaces it instead of being appended.
        QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), mask);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The result is false when Enter started no search; the `&&` skips the wait in that case.
        return window.SearchRunning() && WaitForSearchEnd(window);
    }

    void openConfiguration(TfrmMain& window) {
        // The checks that follow this call expect the scripted dialog to have closed and its
        // settings to be applied by the time `trigger` returns.
        window.findChild<QAction*>("mnuConfiguration")->trigger();
    }

    QString data(const char* file) const { return home_->DataFolder() + "/" + file; }

private slots:
    // Both history files get one CRLF-terminated entry each. With history on these are the only
    // entries offered: "*.pdf" for masks and "invoice" for texts.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        MakeSmallTree(home_->Dir(), "tree");
        tree_ = (home_->Dir().path() / "tree").string();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
        writeFile(data("wildcards.txt"), "*.pdf\r\n");
        writeFile(data("sh_strings.txt"), "invoice\r\n");
    }
    // A dialog that opened with no scripted step counts in `unexpected`; the home is removed only
    // after that check.
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    // With history off the stored files are not offered: the mask box falls back to the default
    // list with "*.*" current, and the text box stays empty.
    void historyOffIsNeitherWrittenNorOffered() {
        storeConfiguration(tree_, {.history = false});
        ScriptedPrompts prompts;
        auto w = start(prompts);
        QVERIFY(w);
        auto* masks = Child<QComboBox>(*w, "cbSearchWildcards");
        auto* texts = Child<QComboBox>(*w, "cbSearchString");
        QCOMPARE(items(masks), DefaultMaskHistory());
        QCOMPARE(masks->currentText(), QString("*.*"));
        QCOMPARE(items(texts), QStringList());

        // In the small tree the mask "c.*" matches one file of 3 bytes. The checks below confirm
        // that this search left the box, both files and the history log untouched.
        QVERIFY(searchFor(*w, "c.*"));
        QCOMPARE(w->StatusText(0), QString("Found: 1 files, total size: 3"));
        QCOMPARE(items(masks), DefaultMaskHistory());
        QCOMPARE(ReadText(data("wildcards.txt")), QString("*.pdf\r\n"));
        QCOMPARE(ReadText(data("sh_strings.txt")), QString("invoice\r\n"));
        QVERIFY(!QFile::exists(w->HistoryLogPath()));

        // The schedule dialog of a new task offers no stored history either.
        QStringList taskMasks, taskTexts;
        // The first step presses Add Task in the tasks dialog, which opens the task form played by
        // the second step. Steps are used in the order the dialogs open, and both dialogs are
        // rejected so nothing is stored.
        runner_.steps = {[](QDialog& tasks) {
                             Press(tasks, "btnAddTask");
                             return int(QDialog::Rejected);
                         },
                         [&](QDialog& form) {
                             taskMasks = items(Child<QComboBox>(form, "cbTaskWildcards"));
                             taskTexts = items(Child<QComboBox>(form, "cbTaskSearchString"));
                             return int(QDialog::Rejected);
                         }};
        w->findChild<QAction*>("mnuTasks")->trigger();
        QCOMPARE(taskMasks, DefaultMaskHistory());
        QCOMPARE(taskTexts, QStringList());
    }

    // The stored configuration has history on, so the first click on the box turns it off and the
    // second click, further down, turns it on again.
    void historySwitchedInTheConfigurationDialog() {
        storeConfiguration(tree_, {});
        ScriptedPrompts prompts;
        auto w = start(prompts);
        QVERIFY(w);
        auto* masks = Child<QComboBox>(*w, "cbSearchWildcards");
        QCOMPARE(items(masks), QStringList{"*.pdf"});
        QCOMPARE(items(Child<QComboBox>(*w, "cbSearchString")), QStringList{"invoice"});

        runner_.steps = {
            clickInConfiguration({{TfrmConfig::SearchSettingsPage, "chbSearchHistory"}})};
        openConfiguration(*w);
        QVERIFY(!w->Config()->SEARCHHISTORY);
        QVERIFY(!w->HistoryKept());
        QCOMPARE(items(masks), DefaultMaskHistory());
        QCOMPARE(items(Child<QComboBox>(*w, "cbSearchString")), QStringList());
        QVERIFY(searchFor(*w, "c.*"));
        // The file still holds only the entry written by `init`, so the search made while history
        // was off was not written.
        QCOMPARE(ReadText(data("wildcards.txt")), QString("*.pdf\r\n"));

        // Switched on again, the stored history is offered and kept again.
        runner_.steps = {
            clickInConfiguration({{TfrmConfig::SearchSettingsPage, "chbSearchHistory"}})};
        openConfiguration(*w);
        QCOMPARE(items(masks), QStringList{"*.pdf"});
        QVERIFY(searchFor(*w, "c.*"));
        // Once history is back on, the new mask follows the stored one, both in the box and in the
        // file, where it is written with CRLF like the entry from `init`.
        QCOMPARE(items(masks), QStringList({"*.pdf", "c.*"}));
        QCOMPARE(ReadText(data("wildcards.txt")), QString("*.pdf\r\nc.*\r\n"));
        QVERIFY(ReadText(w->HistoryLogPath()).contains("  File mask: c.*"));
    }

    // Columns are given by grid index: the date/time box alone hides two columns, 2 and 3, and
    // column 0 appears in no row because no box controls it.
    void columnBoxesChooseTheGridColumns_data() {
        QTest::addColumn<bool>("size");
        QTest::addColumn<bool>("dateTime");
        QTest::addColumn<bool>("attributes");
        QTest::addColumn<bool>("relevancy");
        QTest::addColumn<QList<int>>("hidden");
        QTest::newRow("all") << true << true << true << true << QList<int>{};
        QTest::newRow("no size") << false << true << true << true << QList<int>{1};
        QTest::newRow("no date/time: Date and Time go")
            << true << false << true << true << QList<int>{2, 3};
        QTest::newRow("no attributes") << true << true << false << true << QList<int>{4};
        QTest::newRow("no relevancy") << true << true << true << false << QList<int>{5};
        QTest::newRow("none") << false << false << false << false << QList<int>{1, 2, 3, 4, 5};
    }
    void columnBoxesChooseTheGridColumns() {
        QFETCH(bool, size);
        QFETCH(bool, dateTime);
        QFETCH(bool, attributes);
        QFETCH(bool, relevancy);
        QFETCH(QList<int>, hidden);
        storeConfiguration(
            tree_,
            {.size = size, .dateTime = dateTime, .attributes = attributes, .relevancy = relevancy});
        ScriptedPrompts prompts;
        auto w = start(prompts);
        QVERIFY(w);
        QCOMPARE(hiddenColumns(*w), hidden);
        // The export writes what the grid shows.
        QVERIFY(searchFor(*w, "c.*"));
        // The export header has six columns minus the hidden ones; for the "no date/time" row that
        // is 6 − 2 = 4.
        QCOMPARE(int(w->Grid()->ExportCells().header.size()), 6 - int(hidden.size()));
    }

    // Only a box whose state changes touches its own column. A column hidden by hand stays hidden,
    // and OK with no change keeps the grid as it is.
    void aChangedBoxLeavesTheOtherColumnsAsTheUserSetThem() {
        storeConfiguration(tree_, {});
        ScriptedPrompts prompts;
        auto w = start(prompts);
        QVERIFY(w);
        // The user hides Size through View -> Show columns... -> Hide.
        for (QAction* action : Child<QMenu>(*w, "mnuShowColumns")->findChildren<QAction*>())
            if (action->text() == "&Hide Size")
                action->trigger();
        QCOMPARE(hiddenColumns(*w), QList<int>{1});

        runner_.steps = {clickInConfiguration({{TfrmConfig::GeneralPage, "chbColAttributes"}})};
        openConfiguration(*w);
        QCOMPARE(hiddenColumns(*w), QList<int>({1, 4}));

        // OK without a change of the boxes leaves the grid alone.
        w->Grid()->ShowColumn(ResultsModel::Attributes);
        runner_.steps = {clickInConfiguration({})};
        openConfiguration(*w);
        QCOMPARE(hiddenColumns(*w), QList<int>{1});
    }
};

FERRISK_UI_TEST(ConfigurationEffectsTest)
#include "configuration_effects_test.moc"
