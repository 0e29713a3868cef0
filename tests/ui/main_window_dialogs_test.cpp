// The main window's menu items that open the configuration, catalogue and task dialogs, the
// active filter loaded again after the filters window, and the configuration dialog opened by a
// search whose list of computers is empty.
#include "catalogues/config.h"
#include "catalogues/search_filters.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/common/drop_list_view.h"
#include "ui/config/frm_config.h"
#include "ui/dialog_test_support.h"
#include "ui/main/frm_main.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QLineEdit>

using namespace ferrisk;
using namespace ferrisk::test;

// Each slot drives one main window built from three scripted helpers. `runner_.steps` holds one
// callback per modal dialog that is expected to open, in order, and each callback returns the
// dialog's result. `runner_.opened` lists the object names of the dialogs that were opened.
// `prompts_` records every question the window asks.
class MainWindowDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedPrompts prompts_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

    // Each call builds a new main window wired to this test's prompts, boxes and runner. A slot
    // that calls it twice gets two windows sharing the same scripts.
    std::unique_ptr<TfrmMain> window() { return StartScriptedWindow(prompts_, boxes_, runner_); }

    // Looks the menu item up by object name rather than by text. A failed QVERIFY here returns
    // only from this helper, so the test is marked failed but the caller keeps running.
    void trigger(TfrmMain& w, const char* item) {
        auto* action = w.findChild<QAction*>(item);
        QVERIFY(action);
        action->trigger();
    }

private slots:
    // Fresh helpers for every slot, so answers and steps left over from an earlier test cannot be
    // consumed by the next one.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        prompts_ = ScriptedPrompts();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    // A dialog that opened with no step left to handle it raises `unexpected`, and this makes the
    // slot fail. The home is dropped afterwards so the next slot starts with empty stores.
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    // Two menu items open frmConfig and are told apart by the page checked afterwards. Load and
    // Save share frmLoadSaveConfiguration and differ only in caption; the Save caption has a
    // lower-case "c".
    void menuItemsOpenTheirDialogs_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Configuration") << "mnuConfiguration"
                                       << "frmConfig"
                                       << "Configuration";
        QTest::newRow("Network Computers") << "mnuNetworkComputers"
                                           << "frmConfig"
                                           << "Configuration";
        QTest::newRow("Load Configuration") << "mnuLoadConfiguration"
                                            << "frmLoadSaveConfiguration"
                                            << "Load Configuration";
        QTest::newRow("Save Configuration") << "mnuSaveConfiguration"
                                            << "frmLoadSaveConfiguration"
                                            << "Save configuration";
        QTest::newRow("Network Passwords") << "mnuNetworkPasswords"
                                           << "frmNetPass"
                                           << "Network Passwords";
        QTest::newRow("FTP Servers") << "mnuFTPServers"
                                     << "frmFtpServers"
                                     << "Ftp Servers";
        QTest::newRow("Tasks & Schedules") << "mnuTasks"
                                           << "frmTasks"
                                           << "Tasks and Schedules";
        QTest::newRow("Search Filters") << "mnuSearchFilters"
                                        << "frmFilters"
                                        << "Search Filters";
    }
    void menuItemsOpenTheirDialogs() {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QFETCH(QString, caption);
        auto w = window();
        QVERIFY(w);
        QString shownCaption;
        QWidget* parent = nullptr;
        int page = -1;
        bool closedByEscape = false;
        // The caption, parent and page are captured before Escape, while the dialog is still in
        // its shown state. The dialog is shown first so the key press reaches a visible widget and
        // the visibility check means something.
        runner_.steps = {[&](QDialog& d) {
            shownCaption = d.windowTitle();
            parent = d.parentWidget();
            if (auto* config = qobject_cast<TfrmConfig*>(&d))
                page = config->CurrentPage();
            // Escape closes it like Cancel.
            d.show();
            QTest::keyClick(&d, Qt::Key_Escape);
            // This is true only when the dialog both hid itself and ended as Rejected. A dialog
            // that accepted on Escape, or stayed open, fails the check.
            closedByEscape = !d.isVisible() && d.result() == QDialog::Rejected;
            return d.result();
        }};
        trigger(*w, qPrintable(item));
        QCOMPARE(runner_.opened, QStringList{dialog});
        QCOMPARE(shownCaption, caption);
        // Every dialog must be parented to the main window that opened it.
        QCOMPARE(parent, static_cast<QWidget*>(w.get()));
        QVERIFY(closedByEscape);
        QVERIFY(prompts_.asked.empty()); // nothing says "not available" any more
        // Only the two rows that open frmConfig check a page; the other rows leave `page` at -1.
        if (item == "mnuNetworkComputers")
            QCOMPARE(page, int(TfrmConfig::NetSearchPage));
        if (item == "mnuConfiguration")
            QCOMPARE(page, int(TfrmConfig::GeneralPage));
    }

    // Two filters are stored, and the active one must survive the filters window even when the
    // other filter is edited.
    void activeFilterIsLoadedAgainAfterTheFiltersWindow() {
        std::int32_t active;
        {
            TSearchFilters f;
            f.FILTER_NAME = "Active";
            // The id comes from the first append and is later set as the configuration's active
            // filter.
            active = f.AppendCurrent().id;
            // Reset clears the current record, so the second append stores a separate filter
            // rather than a copy of "Active".
            f.Reset();
            f.FILTER_NAME = "Other";
            f.AppendCurrent();
        }
        auto w = window();
        TConfig& config = *w->Config();
        config.ACTIVEFILTERID = active;
        // Loading must succeed so that `config.Filters` holds "Active" before the filters window
        // opens.
        QVERIFY(config.LoadActiveFilter());
        // Editing the other filter loads it into the configuration's filter object.
        runner_.steps = {[](QDialog& d) {
                             auto& filters = static_cast<TfrmFilters&>(d);
                             // Selects the second row, which the test expects to be the filter
                             // appended second, "Other".
                             filters.List()->setCurrentItem(filters.List()->topLevelItem(1));
                             Press(d, "btnEdit");
                             Press(d, "btnOK");
                             return d.result();
                         },
                         FillStep<TfrmFilter>([](TfrmFilter& f) { f.SetFilterName("Edited"); })};
        trigger(*w, "mnuSearchFilters");
        QCOMPARE(runner_.opened, QStringList({"frmFilters", "frmFilter"}));
        // Editing put "Other" into the configuration's filter object, yet after the filters window
        // closes it holds "Active" again, and the run filter id still points at it.
        QCOMPARE(config.Filters.FILTER_NAME, std::string("Active"));
        QCOMPARE(config.RunFilterId(), active);
    }

    void saveConfigurationStoresTheDefault() {
        auto w = window();
        // Set by hand so that clearing it can only come from the save path.
        w->Config()->Modified = true;
        runner_.steps = {[](QDialog& d) {
            Child<QLineEdit>(d, "edtConfigName")->setText("Office");
            Press(d, "btnLoadSave");
            return d.result();
        }};
        trigger(*w, "mnuSaveConfiguration");
        QVERIFY(!w->Config()->Modified);
        // A separate read-only reader sees what was written to the store, not the window's copy in
        // memory.
        TConfig reader(ConfigRole::ReadOnly);
        QCOMPARE(reader.DefaultId(), reader.FindIdByName("Office"));
    }

    void anEmptyListOpensTheNetSearchPage() {
        // The final `true` makes "Listed" the default configuration, as the startup tests also
        // rely on, and its list of computers is empty.
        MakeSmallTree(home_->Dir(), "tree");
        StoreConfiguration("Listed", 1, {}, true);
        auto w = window();
        const QString tree = QString::fromStdString((home_->Dir().path() / "tree").string());
        int page = -1;
        // "Yes" to the question, then a folder is added to the resource list.
        prompts_.yesNo = {0};
        runner_.steps = {
            [&](QDialog& d) {
                auto& config = static_cast<TfrmConfig&>(d);
                page = config.CurrentPage();
                Press(d, "btnAddResource");
                Press(d, "btnOK");
                return d.result();
            },
            FillStep<TfrmNetResource>([tree](TfrmNetResource& r) { r.SetResourceText(tree); })};
        // With nothing to search, starting a search opens frmConfig on the network page. After the
        // resource is added and OK is pressed, the search goes ahead.
        w->StartOrStopSearch();
        QCOMPARE(page, int(TfrmConfig::NetSearchPage));
        QCOMPARE(w->Config()->ListComputers, std::vector<std::string>{tree.toStdString()});
        QVERIFY(w->Config()->Modified);
        QVERIFY(w->SearchRunning());
        QVERIFY(WaitForSearchEnd(*w));
        // The count comes from the files MakeSmallTree creates. `startsWith` is used because the
        // status goes on with a total size.
        QVERIFY(w->StatusText(0).startsWith("Found: 4 files"));
    }
};

FERRISK_UI_TEST(MainWindowDialogsTest)
#include "main_window_dialogs_test.moc"
