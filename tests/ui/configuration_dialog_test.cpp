// The configuration dialog: filling from the configuration, the resource list with its look-ups
// off the main thread, address ranges, drops from the network tree and link files, the FTP and
// filter pages with their catalogue files, the number checks, and what OK and Cancel apply.
#include "catalogues/config.h"
#include "catalogues/search_ftp.h"
#include "network/network_item.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_net_resource.h"
#include "ui/common/digit_spin_edit.h"
#include "ui/common/drop_list_view.h"
#include "ui/config/frm_config.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <condition_variable>
#include <mutex>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;

// The warning text expected once for each refused duplicate in duplicatesAreRefused, whether the
// duplicate is the same name, an address whose reverse name is listed, or a repeated range.
const char* const kListed = "The name of a computer already is in the list!";

/// PC1 is 10.0.0.1; 10.0.0.5 is PC5.
TableResolver names() {
    TableResolver t;
    t.addresses = {{"PC1", "10.0.0.1"}, {"PC5", "10.0.0.5"}};
    t.names = {{"10.0.0.5", "PC5"}};
    return t;
}

/// Waits until every look-up of the dialog has answered.
bool settled(TfrmConfig& dialog) {
    // qWaitFor keeps processing events while it polls, so the answers of the look-ups can reach
    // the dialog; after 5000 ms it returns false, and the caller's QVERIFY fails instead of
    // hanging.
    return QTest::qWaitFor([&] { return dialog.PendingLookups() == 0; }, 5000);
}

// Builds a runner step for the next resource dialog that picks single-resource mode before setting
// the text, so the step gives the same result whichever mode the dialog opened in.
ScriptedRunner::Step singleResource(const QString& text) {
    return FillStep<TfrmNetResource>([text](TfrmNetResource& d) {
        d.ChooseIpAddresses(false);
        d.SetResourceText(text);
    });
}

ScriptedRunner::Step range(const QStringList& parts) {
    return FillStep<TfrmNetResource>([parts](TfrmNetResource& d) {
        d.ChooseIpAddresses(true);
        d.SetRangeParts(parts);
    });
}

/// A network node for the embedded tree.
std::unique_ptr<TNetworkItem> node(const std::string& path, std::int32_t type) {
    // NAME repeats PATH; the domain node gets an empty path, and that empty path is what
    // treeSelectionAndDrops expects to keep it out of the selection.
    auto item = std::make_unique<TNetworkItem>();
    item->PATH = path;
    item->TYPE = type;
    item->NAME = path;
    return item;
}

/// The mime data the tree control makes for its selected nodes.
std::unique_ptr<QMimeData> dragOf(QTreeWidget& tree) {
    // Only top-level nodes are looked up, by their row in column 0, because every node the tests
    // add is top-level.
    QModelIndexList indexes;
    for (QTreeWidgetItem* item : tree.selectedItems())
        indexes << tree.model()->index(tree.indexOfTopLevelItem(item), 0);
    // QAbstractItemModel::mimeData hands a new object to the caller, so it is wrapped here and can
    // be dropped more than once.
    return std::unique_ptr<QMimeData>(tree.model()->mimeData(indexes));
}

} // namespace

// init gives each test a fresh home, a main-role configuration and fresh scripted message boxes
// and runner. Each test opens the dialog on config_ and later checks what OK or Cancel wrote into
// it.
class ConfigurationDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The dialog works on this object by reference. Some tests replace it after writing catalogue
    // entries, before they open the dialog.
    std::unique_ptr<TConfig> config_;
    // Records each message box shown (text, caption, icon, buttons) and hands out the scripted
    // answers in order.
    ScriptedBoxes boxes_;
    // Hands its steps in order to the child dialogs the configuration dialog opens, and records
    // their names in opened.
    ScriptedRunner runner_;

    // With no argument, the resolver is built from names(); tests that need a look-up that blocks
    // pass their own.
    std::unique_ptr<TfrmConfig> open(HostResolver resolver = names().Resolver()) {
        return std::make_unique<TfrmConfig>(*config_, ScriptedContext(boxes_, runner_, resolver));
    }

    /// OK was refused with the one warning `message`: the dialog stays open on the search
    /// settings page with the focus in `field`.
    void verifyRefusedOnSearchSettings(TfrmConfig& d, const QString& message, QWidget* field) {
        // A refused OK leaves the result at Rejected and the dialog visible, so the caller can go
        // on using the same dialog.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.isVisible());
        // Exactly one message, so a refusal must not stack warnings for several fields.
        QCOMPARE(boxes_.Texts(), QStringList{message});
        QCOMPARE(boxes_.shown[0].caption, QString("Warning"));
        // The page is checked because callers press OK from another page, or after choosing an
        // option, and the refusal has to bring the search settings page forward.
        QCOMPARE(d.CurrentPage(), int(TfrmConfig::SearchSettingsPage));
        QCOMPARE(d.focusWidget(), field);
    }

private slots:
    // The home is made before the configuration, and cleanup tears them down in the reverse order.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    void cleanup() {
        // Checked before teardown, so a test fails if a child dialog was opened that no scripted
        // step expected.
        QCOMPARE(runner_.unexpected, 0);
        config_.reset();
        home_.reset();
    }

    void opensOnNetSearchWithTheListedResources() {
        config_->ListComputers = {"\\\\PC1\\Docs", "192; 168 ;0;1;254", "\\\\10.0.0.5",
                                  "/srv/folder"};
        auto d = open();
        // The page is read right after construction, before the look-ups have settled.
        QCOMPARE(d->CurrentPage(), int(TfrmConfig::NetSearchPage));
        QVERIFY(settled(*d));
        QCOMPARE(Column(d->ResourceList(), 0),
                 QStringList({"\\\\PC1\\Docs", "\\\\192.168.0.1-254", "\\\\PC5", "/srv/folder"}));
        QCOMPARE(Column(d->ResourceList(), 1), QStringList({"10.0.0.1", "", "10.0.0.5", ""}));
        // Filling the dialog from the configuration does not count as a change.
        QVERIFY(!d->SettingsChanged());
        QCOMPARE(d->windowTitle(), QString("Configuration"));
    }

    void okWithoutChangesAppliesNothing() {
        config_->ListComputers = {"\\\\10.0.0.5"};
        auto d = open();
        QVERIFY(settled(*d));
        Press(*d, "btnOK");
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(config_->ListComputers, std::vector<std::string>{"\\\\10.0.0.5"});
        QVERIFY(!config_->Modified);
    }

    // One unrelated change makes OK write the list, which shows that a range comes back in its
    // stored "a;b;c;d;e" form and not as the text shown in the list.
    void rangeIsWrittenBackAsItWasStored() {
        config_->ListComputers = {"192;168;0;1;254", "\\\\PC1"};
        auto d = open();
        // Checking the box marks the dialog changed at once, before the look-ups finish.
        Child<QCheckBox>(*d, "chbMinimized")->setChecked(true);
        QVERIFY(d->SettingsChanged());
        QVERIFY(settled(*d));
        Press(*d, "btnOK");
        QCOMPARE(config_->ListComputers, (std::vector<std::string>{"192;168;0;1;254", "\\\\PC1"}));
        QVERIFY(config_->Modified);
        QVERIFY(config_->MINIMIZED);
    }

    void addingResources_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("address");
        QTest::newRow("name") << "PC1"
                              << "\\\\PC1"
                              << "10.0.0.1";
        QTest::newRow("address with a name") << "10.0.0.5"
                                             << "\\\\PC5"
                                             << "10.0.0.5";
        QTest::newRow("address without a name") << "10.0.0.9"
                                                << "\\\\10.0.0.9"
                                                << "10.0.0.9";
        QTest::newRow("unknown name") << "\\\\NOBODY\\c$"
                                      << "\\\\NOBODY\\c$"
                                      << "";
        QTest::newRow("smb address") << "smb://PC1/Docs/x"
                                     << "\\\\PC1\\Docs\\x"
                                     << "10.0.0.1";
        QTest::newRow("local folder") << "/home/user/docs"
                                      << "/home/user/docs"
                                      << "";
    }
    void addingResources() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, address);
        auto d = open();
        // One step is consumed by the single resource dialog that pressing the add button opens.
        runner_.steps = {singleResource(typed)};
        Press(*d, "btnAddResource");
        QVERIFY(settled(*d));
        QCOMPARE(Column(d->ResourceList(), 0), QStringList{shown});
        QCOMPARE(Column(d->ResourceList(), 1), QStringList{address});
        QVERIFY(d->SettingsChanged());
        // Exactly one child dialog was opened, and no message box appeared for an accepted
        // resource.
        QCOMPARE(runner_.opened, QStringList{"frmNetResource"});
        QVERIFY(boxes_.shown.empty());
    }

    void duplicatesAreRefused() {
        config_->ListComputers = {"\\\\PC5"};
        auto d = open();
        QVERIFY(settled(*d));
        // The same name; an address whose name is listed; the same range twice.
        runner_.steps = {singleResource("\\\\PC5"), singleResource("10.0.0.5"),
                         range({"10", "0", "0", "1", "20"}), range({"10", "0", "0", "1", "20"})};
        // Settling after each press lets every add's look-up finish before the next add starts.
        for (int i = 0; i < 4; ++i) {
            Press(*d, "btnAddResource");
            QVERIFY(settled(*d));
        }
        QCOMPARE(Column(d->ResourceList(), 0), QStringList({"\\\\PC5", "\\\\10.0.0.1-20"}));
        QCOMPARE(boxes_.Texts(), QStringList({kListed, kListed, kListed}));
        for (const auto& s : boxes_.shown) {
            QCOMPARE(s.caption, QString("Warning"));
            QCOMPARE(s.icon, MessageBoxes::Icon::Warning);
        }
        Press(*d, "btnOK");
        // The new range is written in its stored form, after the row that came from the
        // configuration.
        QCOMPARE(config_->ListComputers, (std::vector<std::string>{"\\\\PC5", "10;0;0;1;20"}));
    }

    // A reversed range searched nothing and was stored without a word.
    void aReversedRangeIsRefused() {
        auto d = open();
        QVERIFY(settled(*d));
        // The fourth part, 20, is above the fifth, 5, so the range would cover no address.
        runner_.steps = {range({"10", "0", "0", "20", "5"})};
        Press(*d, "btnAddResource");
        QVERIFY(settled(*d));
        // Nothing is added, and the message names both numbers.
        QCOMPARE(Column(d->ResourceList(), 0), QStringList());
        QCOMPARE(boxes_.Texts(),
                 QStringList({"The first address of the range (20) is above the last (5)."}));
    }

    // The resolver blocks until release is set, so the add can only return if the look-up runs off
    // the main thread. The row appears at once with one look-up pending.
    void slowNameServiceDoesNotHoldTheDialog() {
        std::mutex m;
        std::condition_variable cv;
        bool release = false;
        HostResolver slow;
        slow.ResolveAddress = [&](const std::string&) -> std::optional<std::string> {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return release; });
            return std::string("10.1.1.1");
        };
        // An empty reverse name leaves the row text as typed.
        slow.ResolveName = [](const std::string&) { return std::string(); };
        auto d = open(slow);
        runner_.steps = {singleResource("SLOW")};
        Press(*d, "btnAddResource"); // returns although the name service has not answered
        QCOMPARE(Column(d->ResourceList(), 0), QStringList{"\\\\SLOW"});
        QCOMPARE(d->PendingLookups(), 1);
        {
            // release is set under the mutex before notify_all, so the waiting look-up cannot miss
            // the wake-up.
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        // The address column is filled only after the blocked look-up returns.
        QVERIFY(settled(*d));
        QCOMPARE(Column(d->ResourceList(), 1), QStringList{"10.1.1.1"});
    }

    void editingAndDeletingResources() {
        config_->ListComputers = {"\\\\PC1", "10;0;0;1;20"};
        auto d = open();
        QVERIFY(settled(*d));
        DropListView* list = d->ResourceList();
        // A range row opens with "IP Addresses" chosen and its parts.
        list->setCurrentItem(list->topLevelItem(1));
        // Editing a range row opens the resource dialog with the range mode chosen and its five
        // stored parts, under the title for editing.
        runner_.steps = {FillStep<TfrmNetResource>([](TfrmNetResource& r) {
            QVERIFY(r.IpAddressesChosen());
            QCOMPARE(r.RangeParts(), QStringList({"10", "0", "0", "1", "20"}));
            QCOMPARE(r.windowTitle(), QString("Edit resource"));
            r.SetRangeParts({"10", "0", "0", "5", "9"});
        })};
        Press(*d, "btnEditResource");
        // A single row: the text gets its "\\", the address stays.
        list->setCurrentItem(list->topLevelItem(0));
        runner_.steps = {FillStep<TfrmNetResource>([](TfrmNetResource& r) {
            QVERIFY(!r.IpAddressesChosen());
            QCOMPARE(r.ResourceText(), QString("\\\\PC1"));
            r.SetResourceText("PC9");
        })};
        Press(*d, "btnEditResource");
        QCOMPARE(Column(list, 0), QStringList({"\\\\PC9", "\\\\10.0.0.5-9"}));
        QCOMPARE(Column(list, 1), QStringList({"10.0.0.1", ""}));
        // Delete asks; only Yes deletes.
        boxes_.answers = {Answer::No, Answer::Yes};
        Press(*d, "btnDeleteResource");
        QCOMPARE(list->topLevelItemCount(), 2);
        Press(*d, "btnDeleteResource");
        QCOMPARE(Column(list, 0), QStringList({"\\\\10.0.0.5-9"}));
        QCOMPARE(boxes_.shown[0].text, QString("Delete the computer \\\\PC9 from the list?"));
        QCOMPARE(boxes_.shown[0].caption, QString("Confirmation"));
        QCOMPARE(boxes_.shown[0].buttons, MessageBoxes::Buttons::YesNoCancel);
        Press(*d, "btnOK");
        // Only the edited range is left, written back in its stored form.
        QCOMPARE(config_->ListComputers, std::vector<std::string>{"10;0;0;5;9"});
    }

    // The question names the kind of resource. It says computer for \\host, share when a path
    // follows the host, folder for a path without a leading \\, and address range, shown in dotted
    // form, for a stored range.
    void deleteQuestionNamesTheResource_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("question");
        QTest::newRow("computer") << "\\\\PC1"
                                  << "Delete the computer \\\\PC1 from the list?";
        QTest::newRow("share") << "\\\\PC1\\docs"
                               << "Delete the share \\\\PC1\\docs from the list?";
        QTest::newRow("local folder") << "/srv/reports"
                                      << "Delete the folder /srv/reports from the list?";
        QTest::newRow("address range") << "10;0;0;1;20"
                                       << "Delete the address range \\\\10.0.0.1-20 from the list?";
    }
    // Row 0 is made current so the delete button has a target, and No is answered so only the
    // question is checked.
    void deleteQuestionNamesTheResource() {
        QFETCH(QString, stored);
        QFETCH(QString, question);
        config_->ListComputers = {stored.toStdString()};
        auto d = open();
        QVERIFY(settled(*d));
        d->ResourceList()->setCurrentItem(d->ResourceList()->topLevelItem(0));
        boxes_.answers = {Answer::No};
        Press(*d, "btnDeleteResource");
        QCOMPARE(boxes_.shown.size(), std::size_t(1));
        QCOMPARE(boxes_.shown[0].text, question);
        QCOMPARE(d->ResourceList()->topLevelItemCount(), 1); // No keeps the row
    }

    void resourceDialogRanges() {
        TfrmNetResource r;
        QCOMPARE(r.windowTitle(), QString("Add Resource"));
        QVERIFY(!r.IpAddressesChosen());
        QCOMPARE(r.RangeParts(), QStringList({"192", "168", "0", "1", "254"}));
        QVERIFY(!r.RangeField(0)->isEnabled());
        r.ChooseIpAddresses(true);
        QVERIFY(r.RangeField(0)->isEnabled());
        // Digits only, three at most; stepping stays within 0..254 (1..254 for the fourth).
        auto* first = r.RangeField(0)->findChild<QLineEdit*>();
        // Letters are dropped and at most three digits are kept, so "9a99x9" gives "999". Stepping
        // up then clamps to 254.
        TypeInto(first, "9a99x9");
        QCOMPARE(r.RangeField(0)->Text(), QString("999"));
        r.RangeField(0)->stepBy(1);
        QCOMPARE(r.RangeField(0)->Text(), QString("254"));
        // The fourth field has a floor of 1, so stepping down from 1 leaves 1.
        r.RangeField(3)->SetText("1");
        r.RangeField(3)->stepBy(-1);
        QCOMPARE(r.RangeField(3)->Text(), QString("1"));
        // Empty fields are filled when the dialog closes.
        for (int i = 0; i < 5; ++i)
            r.RangeField(i)->SetText("");
        // Closing with reject also fills the emptied fields: 0, 0 and 0 for the octets, 1 for the
        // start and 254 for the end.
        r.reject();
        QCOMPARE(r.RangeParts(), QStringList({"0", "0", "0", "1", "254"}));
    }

    void treeSelectionAndDrops() {
        TempDir links;
        links.write("share.desktop", "[Desktop Entry]\nType=Link\nName=x\nURL=smb://PC1/Public\n");
        auto d = open();
        TfrmNetworkTreeView* tree = d->NetworkTree();
        QTreeWidget& control = tree->Tree();
        tree->AddNode(NetworkTree::kNoNode, "ALPHA", 1, true, node("", kNetNodeDomain));
        tree->AddNode(NetworkTree::kNoNode, "PC1", 2, true, node("\\\\PC1", kNetNodeComputer));
        tree->AddNode(NetworkTree::kNoNode, "link", 4, false,
                      node((links.path() / "share.desktop").string(), kNetNodeFolder));
        // The nodes are sorted before every node is selected.
        control.sortItems(0, Qt::AscendingOrder);
        for (int i = 0; i < control.topLevelItemCount(); ++i)
            control.topLevelItem(i)->setSelected(true); // the domain drops out of the selection
        // "Add to list": the computer, and the link file's target.
        Press(*d, "btnAddToList");
        QVERIFY(settled(*d));
        QCOMPARE(Column(d->ResourceList(), 0), QStringList({"\\\\PC1", "\\\\PC1\\Public"}));
        // Again: nothing new, and no message.
        Press(*d, "btnAddToList");
        QVERIFY(settled(*d));
        QCOMPARE(d->ResourceList()->topLevelItemCount(), 2);
        QVERIFY(boxes_.shown.empty());

        // A drop from the tree takes the same paths; a path without "\\" is taken as it is.
        d->ResourceList()->clear();
        auto mime = dragOf(control);
        // The tree control is passed as the drop's source, and a drop is accepted from that
        // source.
        d->DropOnResourceList(mime.get(), &control);
        QVERIFY(settled(*d));
        QCOMPARE(d->ResourceList()->topLevelItemCount(), 2);
        QVERIFY(Column(d->ResourceList(), 0).contains("\\\\PC1"));
        // Drops from anything but a network tree are refused.
        QTreeWidget other;
        d->ResourceList()->clear();
        // The same mime data is refused from a plain QTreeWidget and from a null source, so the
        // source decides acceptance, not the data.
        d->DropOnResourceList(mime.get(), &other);
        d->DropOnResourceList(mime.get(), nullptr);
        QCOMPARE(d->ResourceList()->topLevelItemCount(), 0);
    }

    // schedulerHook starts at -1, so reading 0 proves the configuration called the hook with false
    // when OK turned the scheduler off.
    void optionsAreAppliedOnOk() {
        int schedulerHook = -1;
        config_->SetSchedulerHook([&](bool on) { schedulerHook = on; });
        auto d = open();
        // The "excluding" choice is stored as SEARCHOPTION 2.
        Child<QRadioButton>(*d, "rbExcludingTheseResources")->setChecked(true);
        Child<QCheckBox>(*d, "chbStartup")->setChecked(false);
        Child<QCheckBox>(*d, "chbScheduler")->setChecked(false);
        Child<QCheckBox>(*d, "chbSearchOnLocal")->setChecked(true);
        Child<QCheckBox>(*d, "chbColRelevancy")->setChecked(false);
        // Choosing megabytes stores VIEWRESULTSFILESIZEIN 2 and keeps the size column on.
        Child<QRadioButton>(*d, "rbSizeInMByte")->setChecked(true);
        Child<QCheckBox>(*d, "chbShowThreads")->setChecked(false);
        // The typing goes into the line edit inside each DigitSpinEdit, the same path a user's
        // keystrokes take.
        TypeInto(Child<DigitSpinEdit>(*d, "edtMinSimilarity")->findChild<QLineEdit*>(), "75");
        TypeInto(Child<DigitSpinEdit>(*d, "edtThreadsCount")->findChild<QLineEdit*>(), "12");
        Press(*d, "btnOK");
        QCOMPARE(config_->SEARCHOPTION, 2);
        QVERIFY(!config_->STARTUP);
        QVERIFY(!config_->SCHEDULER);
        QCOMPARE(schedulerHook, 0);
        QVERIFY(config_->SEARCHONLOCAL);
        QVERIFY(!config_->DISPLAYCOL_RELEVANCY);
        QVERIFY(config_->DISPLAYCOL_SIZE);
        QCOMPARE(config_->VIEWRESULTSFILESIZEIN, 2);
        QVERIFY(!config_->SHOWTHREADS);
        QCOMPARE(config_->MINSIMILARITY, 75);
        QCOMPARE(config_->THREADSCOUNT, 12);
        QVERIFY(config_->Modified);
    }

    // The check box shows the stored setting and writes it back; the defaults button turns it on.
    void searchInsideDocumentsCheckBox() {
        // The stored value is set to off so the box has to show it unchecked.
        config_->SEARCHDOCUMENTS = false;
        auto d = open();
        auto* box = Child<QCheckBox>(*d, "chbSearchDocuments");
        QCOMPARE(box->text(), QString("Search inside documents and archives"));
        QVERIFY(!box->isChecked());
        box->setChecked(true);
        QVERIFY(d->SettingsChanged());
        Press(*d, "btnOK");
        QVERIFY(config_->SEARCHDOCUMENTS);
        QVERIFY(config_->Modified);

        // A second dialog on the same configuration picks up the stored true value, and OK writes
        // the box back off.
        auto again = open();
        Child<QCheckBox>(*again, "chbSearchDocuments")->setChecked(false);
        Press(*again, "btnOK");
        QVERIFY(!config_->SEARCHDOCUMENTS);
        auto reset = open();
        // The defaults button turns the setting back on, and OK stores it.
        Press(*reset, "btnDefaults");
        Press(*reset, "btnOK");
        QVERIFY(config_->SEARCHDOCUMENTS);
    }

    // The index server field: its caption, hint and tooltip, the stored text shown, a typed one
    // stored without its outer blanks, and the defaults button turning back to this computer's
    // index.
    void indexServerField() {
        config_->INDEXSERVER = "host=old.lan dbname=ferrisk";
        auto d = open();
        d->show();
        auto* field = Child<QLineEdit>(*d, "edtIndexServer");
        // Only labels whose buddy is the field count, so a label that merely sits nearby does not.
        QStringList captions; // the labels that name the field for the keyboard and screen readers
        for (const QLabel* label : d->findChildren<QLabel*>())
            if (label->buddy() == field)
                captions << label->text();
        QCOMPARE(captions, QStringList{"Index server:"});
        QCOMPARE(field->placeholderText(), QString("empty: this computer's index"));
        QVERIFY(field->toolTip().contains("PostgreSQL connection string"));
        QVERIFY(field->toolTip().contains("~/.pgpass"));
        QCOMPARE(field->text(), QString("host=old.lan dbname=ferrisk"));
        // Showing the stored string does not count as a change.
        QVERIFY(!d->SettingsChanged());

        // The field is focused on its own page before typing, so the text goes where a user would
        // type it.
        d->SetPage(TfrmConfig::SearchSettingsPage);
        field->setFocus();
        // The blanks around the typed string are trimmed when OK stores it.
        TypeInto(field, "  host=db.office.lan dbname=ferrisk user=crawler ");
        QVERIFY(d->SettingsChanged());
        Press(*d, "btnOK");
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(config_->INDEXSERVER,
                 std::string("host=db.office.lan dbname=ferrisk user=crawler"));
        QVERIFY(config_->Modified);

        auto reset = open();
        QCOMPARE(Child<QLineEdit>(*reset, "edtIndexServer")->text(),
                 QString("host=db.office.lan dbname=ferrisk user=crawler"));
        // The defaults button empties the field, and an empty string means this computer's index.
        Press(*reset, "btnDefaults");
        Press(*reset, "btnOK");
        QCOMPARE(config_->INDEXSERVER, std::string());
    }

    // A password typed into the index server field, or a text that is no connection string,
    // refuses OK: the message, the field focused on its page, and nothing applied.
    void indexServerRefusesAPassword_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString password = "The index server must not hold a password: put it in ~/.pgpass.";
        QTest::newRow("keyword") << "host=db dbname=ferrisk user=crawler password=secret"
                                 << password;
        QTest::newRow("uri") << "postgresql://crawler:secret@db/ferrisk" << password;
        QTest::newRow("no connection string")
            << "host=db dbname"
            << "The index server setting is not a PostgreSQL connection string (key=value pairs "
               "such as \"host=db dbname=ferrisk\", or a postgresql:// address)";
    }
    void indexServerRefusesAPassword() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto d = open();
        d->show();
        // Flipping the startup box gives a change that OK would apply, so the checks below can see
        // that a refused OK applied nothing.
        Child<QCheckBox>(*d, "chbStartup")->setChecked(!config_->STARTUP);
        auto* field = Child<QLineEdit>(*d, "edtIndexServer");
        TypeInto(field, typed);
        // OK is pressed from the filter page, so the refusal has to switch back to the search
        // settings page.
        d->SetPage(TfrmConfig::FilterPage);
        Press(*d, "btnOK");
        verifyRefusedOnSearchSettings(*d, message, field);
        // The rest of the test needs the dialog still open, so it stops once a check above has
        // failed.
        if (QTest::currentTestFailed())
            return;
        // Neither the flipped startup box nor the typed string reached the configuration, whose
        // index server was empty to begin with.
        QVERIFY(!config_->Modified);
        QCOMPARE(config_->INDEXSERVER, std::string());

        // Without the password the same dialog closes and stores the rest.
        TypeInto(field, "host=db dbname=ferrisk user=crawler");
        Press(*d, "btnOK");
        QCOMPARE(d->result(), int(QDialog::Accepted));
        QCOMPARE(config_->INDEXSERVER, std::string("host=db dbname=ferrisk user=crawler"));
    }

    // Rejecting drops the choice, leaving SEARCHOPTION at 0 as the fresh configuration has it.
    void cancelAppliesNothing() {
        auto d = open();
        Child<QRadioButton>(*d, "rbOnlyTheseResources")->setChecked(true);
        d->reject();
        QCOMPARE(config_->SEARCHOPTION, 0);
        QVERIFY(!config_->Modified);
    }

    // Similarity takes 0 to 100 and the thread count takes 2 to 100; an empty field is refused
    // like an out-of-range one.
    void numberFieldsRefuseOk_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString similarity = "Fuzzy Search Min. Similarity must be a number from 0 to 100!";
        const QString threads = "Max number of threads must be a number from 2 to 100!";
        QTest::newRow("empty similarity") << "edtMinSimilarity"
                                          << "" << similarity;
        QTest::newRow("similarity above 100") << "edtMinSimilarity"
                                              << "101" << similarity;
        QTest::newRow("empty threads") << "edtThreadsCount"
                                       << "" << threads;
        QTest::newRow("one thread") << "edtThreadsCount"
                                    << "1" << threads;
    }
    void numberFieldsRefuseOk() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        auto d = open();
        d->show();
        // This change comes before the bad field, so the checks can show that a refused OK applies
        // nothing at all.
        Child<QRadioButton>(*d, "rbOnlyTheseResources")->setChecked(true);
        auto* edit = Child<DigitSpinEdit>(*d, qPrintable(field));
        TypeInto(edit->findChild<QLineEdit*>(), typed);
        Press(*d, "btnOK");
        verifyRefusedOnSearchSettings(*d, message, edit);
        if (QTest::currentTestFailed())
            return;
        // None of the fields was applied, not even those before the bad one.
        QCOMPARE(config_->SEARCHOPTION, 0);
        QVERIFY(!config_->Modified);
    }

    // The stored values are set away from the defaults first, so the check after OK shows what the
    // defaults button reset. The thread count goes back to 10 and the size unit to 0.
    void generalPageDefaultsButton() {
        config_->THREADSCOUNT = 4;
        config_->SEARCHONFTP = true;
        config_->SHOWTHREADS = false;
        config_->VIEWRESULTSFILESIZEIN = 2;
        auto d = open();
        Press(*d, "btnDefaults");
        QVERIFY(d->SettingsChanged());
        Press(*d, "btnOK");
        QVERIFY(!config_->STARTUP);
        QVERIFY(!config_->MINIMIZED);
        QVERIFY(config_->SCHEDULER);
        QVERIFY(config_->LOADPREDCONFIG);
        QVERIFY(config_->SEARCHHISTORY);
        QVERIFY(!config_->SEARCHONFTP);
        QCOMPARE(config_->THREADSCOUNT, 10);
        QCOMPARE(config_->VIEWRESULTSFILESIZEIN, 0);
        QVERIFY(!config_->SHOWTHREADS); // "Show progress" is not reset
    }

    void ftpServersOfTheConfiguration() {
        // The ids come from the FTP catalogue; one server is deleted again, so its id stays in the
        // configuration but no longer names a stored server.
        std::int32_t kept, dropped;
        {
            // This catalogue object is destroyed before the dialog opens. A later TSearchFTP finds
            // what this one added, so the entries persist across instances.
            TSearchFTP ftp;
            kept = ftp.Add("files.example", "anonymous", "x@y").id;
            dropped = ftp.Add("gone.example", "u", "p").id;
            ftp.Delete(dropped);
        }
        config_->ListFtp = {std::to_string(kept), std::to_string(dropped)};
        auto d = open();
        // A server no longer stored is left out.
        QCOMPARE(Column(d->FtpList(), 0), QStringList{"files.example"});
        QCOMPARE(Column(d->AllFtpList(), 0), QStringList{"files.example"});

        // Add: "ftp://" is taken off and the server is stored at once.
        runner_.steps = {FillStep<TfrmFtpServer>([](TfrmFtpServer& s) {
            Child<QLineEdit>(s, "edtHost")->setText("ftp://new.example");
            Child<QCheckBox>(s, "chbAnonymous")->click();
        })};
        Press(*d, "btnAddFtp");
        QCOMPARE(Column(d->FtpList(), 0), QStringList({"files.example", "new.example"}));
        QCOMPARE(Column(d->FtpList(), 1), QStringList({"anonymous", "anonymous"}));
        QCOMPARE(Column(d->AllFtpList(), 0), QStringList({"files.example", "new.example"}));
        TSearchFTP stored;
        auto added = stored.FindByHost("new.example");
        QVERIFY(added);
        QCOMPARE(added->password, std::string(DefaultAnonymousPassword));

        // Adding a host the configuration lists is refused; the dialog stays open.
        runner_.steps = {[](QDialog& dlg) {
            // A host that differs only in letter case still counts as listed.
            Child<QLineEdit>(dlg, "edtHost")->setText("NEW.example");
            Press(dlg, "btnOK");
            if (dlg.result() != QDialog::Rejected)
                return dlg.result();
            Press(dlg, "btnCancel");
            return dlg.result();
        }};
        Press(*d, "btnAddFtp");
        QCOMPARE(boxes_.Texts(), QStringList{"The ftp host already is in the list. Try again."});

        // Edit rewrites the row, the catalogue and the other list.
        d->FtpList()->setCurrentItem(d->FtpList()->topLevelItem(1));
        // Row 1 is the server added above, so the edit dialog opens with anonymous checked.
        runner_.steps = {FillStep<TfrmFtpServer>([](TfrmFtpServer& s) {
            QVERIFY(Child<QCheckBox>(s, "chbAnonymous")->isChecked());
            s.SetServer("renamed.example", "bob", "secret");
        })};
        Press(*d, "btnEditFtp");
        QCOMPARE(Column(d->AllFtpList(), 0), QStringList({"files.example", "renamed.example"}));
        TSearchFTP reread;
        QVERIFY(reread.FindByHost("renamed.example"));
        QVERIFY(!reread.FindByHost("new.example"));

        // Delete takes it out of the configuration only.
        boxes_.Clear();
        boxes_.answers = {Answer::Yes};
        Press(*d, "btnDeleteFtp");
        QCOMPARE(boxes_.Texts(), QStringList{"Delete ftp host?"});
        QCOMPARE(Column(d->FtpList(), 0), QStringList{"files.example"});
        // The catalogue still holds two servers, files.example and renamed.example; gone.example
        // was deleted before the dialog opened.
        QCOMPARE(TSearchFTP().Count(), 2);

        // "Add to list" and a drop from the list of all servers copy a row once.
        d->AllFtpList()->setCurrentItem(d->AllFtpList()->topLevelItem(1));
        // Pressing twice leaves one copy of the current row.
        Press(*d, "btnAddFtpToList");
        Press(*d, "btnAddFtpToList");
        QCOMPARE(Column(d->FtpList(), 0), QStringList({"files.example", "renamed.example"}));
        d->FtpList()->clear();
        d->AllFtpList()->setCurrentItem(d->AllFtpList()->topLevelItem(0));
        // The mime data is empty; the accepted drop still copies the current row of the list of
        // all servers, so the source is what matters, not the data.
        QMimeData mime;
        d->DropOnFtpList(&mime, d->FtpList()); // not from the other list: refused
        QCOMPARE(d->FtpList()->topLevelItemCount(), 0);
        d->DropOnFtpList(&mime, d->AllFtpList());
        QCOMPARE(Column(d->FtpList(), 0), QStringList{"files.example"});
        Press(*d, "btnOK");
        // OK writes only the ids still listed: the kept server. The renamed one was taken out of
        // the configuration by the delete.
        QCOMPARE(config_->ListFtp, std::vector<std::string>{std::to_string(kept)});
    }

    void filtersOfTheConfiguration() {
        auto d = open();
        // Add two filters; the first is offered as "Filter1".
        auto addNamed = [&](const QString& name) {
            runner_.steps = {FillStep<TfrmFilter>([name](TfrmFilter& f) {
                QCOMPARE(f.EditorMode(), TfrmFilter::Mode::Adding);
                f.SetFilterName(name);
                Child<QCheckBox>(f, "chbHidden")->setChecked(true);
            })};
            Press(*d, "btnAddFilter");
        };
        // This first step only checks the proposed name. The filter is added as Filter1 with no
        // conditions, so its condition column stays empty.
        runner_.steps = {FillStep<TfrmFilter>(
            [](TfrmFilter& f) { QCOMPARE(f.FilterName(), QString("Filter1")); })};
        Press(*d, "btnAddFilter");
        addNamed("Hidden");
        QCOMPARE(Column(d->FilterList(), 0), QStringList({"Filter1", "Hidden"}));
        // The hidden-attribute box appears as the condition text of the second filter, and neither
        // filter is active yet.
        QCOMPARE(Column(d->FilterList(), 1), QStringList({"", "File attributes is H"}));
        QCOMPARE(Column(d->FilterList(), 2), QStringList({"No", "No"}));
        // Adding a filter stores it in the configuration's catalogue at once, before OK.
        QCOMPARE(config_->Filters.Count(), 2);
        // A listed name in other letter case is refused.
        runner_.steps = {[](QDialog& dlg) {
            // The raw step returns the child's result after its refused OK, so the runner gets an
            // answer and no third filter is stored.
            auto& f = static_cast<TfrmFilter&>(dlg);
            f.SetFilterName("HIDDEN");
            Press(f, "btnOK");
            return f.result();
        }};
        Press(*d, "btnAddFilter");
        QCOMPARE(boxes_.Texts(), QStringList{"The name of the filter already is in the list!"});
        QCOMPARE(config_->Filters.Count(), 2);

        // Set active / Deactive follow the current row.
        auto* setActive = Child<QPushButton>(*d, "btnSetActive");
        d->FilterList()->setCurrentItem(d->FilterList()->topLevelItem(1));
        // The button's text follows the current row. Activating row 1 turns it into "Deactive",
        // and activating row 0 moves the active mark away from row 1.
        QCOMPARE(setActive->text(), QString("Set active"));
        setActive->click();
        QCOMPARE(Column(d->FilterList(), 2), QStringList({"No", "Yes"}));
        QCOMPARE(setActive->text(), QString("Deactive"));
        d->FilterList()->setCurrentItem(d->FilterList()->topLevelItem(0));
        setActive->click();
        QCOMPARE(Column(d->FilterList(), 2), QStringList({"Yes", "No"}));
        Press(*d, "btnOK");
        // The filter's id is read from the row's data under IdRole, and after OK it must be the
        // configuration's active filter id.
        const std::int32_t first =
            d->FilterList()->topLevelItem(0)->data(0, TfrmConfig::IdRole).toInt();
        QCOMPARE(config_->ACTIVEFILTERID, first);
        QVERIFY(config_->ActiveFilterLoaded());
        QCOMPARE(config_->Filters.FILTER_NAME, std::string("Filter1"));
    }

    void cancelAfterEditingKeepsTheActiveFilterLoaded() {
        std::int32_t active, other;
        {
            TSearchFilters f;
            f.FILTER_NAME = "Active";
            active = f.AppendCurrent().id;
            f.Reset();
            f.FILTER_NAME = "Other";
            other = f.AppendCurrent().id;
        }
        // The configuration is made anew after the two filters are stored, and loading the active
        // filter must succeed before the dialog opens.
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        config_->ACTIVEFILTERID = active;
        QVERIFY(config_->LoadActiveFilter());
        auto d = open();
        // The active filter's row is marked Yes.
        QCOMPARE(Column(d->FilterList(), 2), QStringList({"Yes", "No"}));
        d->FilterList()->setCurrentItem(d->FilterList()->topLevelItem(1));
        runner_.steps = {FillStep<TfrmFilter>([](TfrmFilter& f) {
            QCOMPARE(f.EditorMode(), TfrmFilter::Mode::Editing);
            QCOMPARE(f.FilterName(), QString("Other"));
            f.SetFilterName("Renamed");
        })};
        Press(*d, "btnEditFilter");
        QCOMPARE(Column(d->FilterList(), 0), QStringList({"Active", "Renamed"}));
        // Cancel does not undo the rename, which was already stored in the catalogue, but the
        // configuration's filter object must hold the active filter again, not the one just
        // edited.
        d->reject();
        // The edit is stored; the filter object holds the active filter again.
        QCOMPARE(config_->Filters.FILTER_NAME, std::string("Active"));
        QCOMPARE(config_->Filters.ID, active);
        TSearchFilters reread;
        QVERIFY(reread.LoadById(other));
        QCOMPARE(reread.FILTER_NAME, std::string("Renamed"));
    }

    // The stored filter is active in the configuration and is the dialog's only row, so the delete
    // acts on it; once it is deleted, OK stores -1 as the active filter id.
    void deletingTheActiveFilterLeavesNoActiveFilter() {
        std::int32_t active;
        {
            TSearchFilters f;
            f.FILTER_NAME = "Active";
            active = f.AppendCurrent().id;
        }
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        config_->ACTIVEFILTERID = active;
        auto d = open();
        boxes_.answers = {Answer::Yes};
        Press(*d, "btnDeleteFilter");
        QCOMPARE(boxes_.Texts(), QStringList{"Delete filter?"});
        QCOMPARE(d->FilterList()->topLevelItemCount(), 0);
        // A new catalogue object finds no filters, so the delete reached the store before OK.
        QCOMPARE(TSearchFilters().Count(), 0);
        Press(*d, "btnOK");
        QCOMPARE(config_->ACTIVEFILTERID, -1);
    }
};

FERRISK_UI_TEST(ConfigurationDialogTest)
#include "configuration_dialog_test.moc"
