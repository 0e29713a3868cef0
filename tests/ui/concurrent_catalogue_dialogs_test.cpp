// The catalogue windows while another program (ferrisk-cli, a second window) changes the same
// catalogue: a window that holds a copy of the table applies its own change onto the file as it is
// and then shows the merged table; an edit of a row deleted meanwhile is dropped and told.
#include "catalogues/config.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_filters.h"
#include "catalogues/search_ftp.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/catalogues/frm_ftp_server.h"
#include "ui/catalogues/frm_ftp_servers.h"
#include "ui/catalogues/frm_net_pass.h"
#include "ui/catalogues/frm_net_pass_acc.h"
#include "ui/common/drop_list_view.h"
#include "ui/config/frm_config.h"
#include "ui/config/frm_load_save_configuration.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>

#include <memory>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// One catalogue window, how its editor is filled, and what another program does to its file.
struct CatalogueWindow {
    const char* name;
    /// Makes the window over a catalogue object read before `meanwhile` runs (the window's own
    /// object, or the configuration's, which the window reads again when it opens).
    std::function<std::shared_ptr<QDialog>(const DialogContext&)> open;
    std::function<void(const std::string& name)> storeElsewhere;
    std::function<void(const std::string& name)> deleteElsewhere;
    /// The editor, filled with `name`, then OK.
    std::function<ScriptedRunner::Step(const QString& name)> fill;
    /// The names the file holds, as the list shows them.
    std::function<QStringList()> stored;
    const char* goneText;
};

template <typename Window, typename Catalogue>
std::shared_ptr<QDialog> windowOver(std::shared_ptr<Catalogue> catalogue,
                                    const DialogContext& context) {
    // The window keeps its catalogue object alive.
    return std::shared_ptr<QDialog>(new Window(*catalogue, context),
                                    [catalogue](QDialog* window) { delete window; });
}

/// The log-on catalogue `Catalogue` (FTP servers, credentials): deleting the row named `name`, and
/// the names stored, as another program reading the file sees them.
template <typename Catalogue, typename Find> void deleteLogon(const std::string& name, Find find) {
    Catalogue other;
    if (auto row = (other.*find)(name))
        other.Delete(row->id);
}
template <typename Catalogue, typename Name> QStringList storedLogons(Name nameOf) {
    Catalogue reader;
    QStringList names;
    for (int n = 1; n <= reader.Count(); ++n)
        names << QString::fromStdString(nameOf(*reader.GetByRecNo(n)));
    return names;
}

const CatalogueWindow kWindows[] = {
    {"filters",
     [](const DialogContext& context) {
         return windowOver<TfrmFilters>(std::make_shared<TSearchFilters>(), context);
     },
     [](const std::string& name) {
         TSearchFilters other;
         other.FILTER_NAME = name;
         other.AppendCurrent();
     },
     [](const std::string& name) {
         TSearchFilters other;
         for (int n = 1; n <= other.Count(); ++n)
             if (auto d = other.Describe(n); d && d->name == name)
                 other.DeleteRow(d->id);
     },
     [](const QString& name) {
         return FillStep<TfrmFilter>([name](TfrmFilter& f) { f.SetFilterName(name); });
     },
     [] {
         TSearchFilters reader;
         QStringList names;
         for (int n = 1; n <= reader.Count(); ++n)
             names << QString::fromStdString(reader.Describe(n)->name);
         return names;
     },
     "This filter was deleted by another program meanwhile; the changes were not saved."},
    {"ftp servers",
     [](const DialogContext& context) {
         return std::shared_ptr<QDialog>(std::make_shared<TfrmFtpServers>(context));
     },
     [](const std::string& name) { TSearchFTP().Add(name, "anonymous", "pw"); },
     [](const std::string& name) {
         using FindByHost = std::optional<TSearchFTP::Server> (TSearchFTP::*)(const std::string&);
         deleteLogon<TSearchFTP>(name, static_cast<FindByHost>(&TSearchFTP::FindByHost));
     },
     [](const QString& name) {
         return FillStep<TfrmFtpServer>(
             [name](TfrmFtpServer& s) { s.SetServer(name, "bob", "secret"); });
     },
     [] { return storedLogons<TSearchFTP>([](const auto& server) { return server.host; }); },
     "This ftp server was deleted by another program meanwhile; the changes were not saved."},
    {"credentials",
     [](const DialogContext& context) {
         return windowOver<TfrmNetPass>(std::make_shared<TNetworkPasswords>(), context);
     },
     [](const std::string& name) { TNetworkPasswords().Add(name, "eve", "pw"); },
     [](const std::string& name) {
         deleteLogon<TNetworkPasswords>(name, &TNetworkPasswords::FindByComputer);
     },
     [](const QString& name) {
         return FillStep<TfrmNetPassAcc>(
             [name](TfrmNetPassAcc& d) { d.SetAccount(name, "bob", "secret"); });
     },
     [] {
         return storedLogons<TNetworkPasswords>([](const auto& entry) { return entry.computer; });
     },
     "This account was deleted by another program meanwhile; the changes were not saved."},
};

} // namespace

class ConcurrentCatalogueDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

    DialogContext context() { return ScriptedContext(boxes_, runner_); }
    static DropListView* listOf(QDialog& window) {
        return Child<DropListView>(window, window.objectName() == "frmFilters"   ? "lvFilters"
                                           : window.objectName() == "frmNetPass" ? "lvComputers"
                                                                                 : "lvServers");
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    void windowsMergeTheirChangesWithRowsStoredMeanwhile_data() {
        QTest::addColumn<int>("window");
        for (int i = 0; i < int(std::size(kWindows)); ++i)
            QTest::newRow(kWindows[i].name) << i;
    }
    void windowsMergeTheirChangesWithRowsStoredMeanwhile() {
        QFETCH(int, window);
        const CatalogueWindow& kind = kWindows[window];
        kind.storeElsewhere("\\\\FIRST");
        auto w = kind.open(context());
        DropListView* list = listOf(*w);
        QCOMPARE(Column(list, 0), QStringList{"\\\\FIRST"});

        // Another program stores a row while the window is open; the window adds its own.
        kind.storeElsewhere("\\\\THEIRS");
        runner_.steps = {kind.fill("\\\\MINE")};
        Press(*w, "btnAdd");
        const QStringList all{"\\\\FIRST", "\\\\THEIRS", "\\\\MINE"};
        QCOMPARE(kind.stored(), all);
        QCOMPARE(Column(list, 0), all);
        QCOMPARE(list->currentItem()->text(0), QString("\\\\MINE"));

        // Another program deletes a row; the window's edit of it is dropped and told, not stored
        // again, and the list no longer shows it.
        kind.deleteElsewhere("\\\\THEIRS");
        list->setCurrentItem(list->topLevelItem(1));
        runner_.steps = {kind.fill("\\\\THEIRS-EDITED")};
        Press(*w, "btnEdit");
        QCOMPARE(boxes_.Texts(), QStringList{kind.goneText});
        const QStringList left{"\\\\FIRST", "\\\\MINE"};
        QCOMPARE(kind.stored(), left);
        QCOMPARE(Column(list, 0), left);

        // A delete also shows what the file holds then.
        kind.storeElsewhere("\\\\LATE");
        list->setCurrentItem(list->topLevelItem(0));
        boxes_.answers = {MessageBoxes::Answer::Yes};
        Press(*w, "btnDelete");
        QCOMPARE(kind.stored(), QStringList({"\\\\MINE", "\\\\LATE"}));
        QCOMPARE(Column(list, 0), QStringList({"\\\\MINE", "\\\\LATE"}));
        QCOMPARE(list->currentItem()->text(0), QString("\\\\MINE"));
    }

    // The configuration's filter and credential objects live as long as the program; their
    // windows read the file again when they open.
    void windowsOverOldCatalogueObjectsListWhatIsStoredNow() {
        TConfig config(ConfigRole::Main);
        kWindows[0].storeElsewhere("stored later");
        TNetworkPasswords().Add("\\\\LATER", "eve", "pw");
        TfrmFilters filters(config.Filters, context());
        QCOMPARE(Column(filters.List(), 0), QStringList{"stored later"});
        TfrmNetPass passwords(config.Passwords, context());
        QCOMPARE(Column(passwords.List(), 0), QStringList{"\\\\LATER"});
    }

    void configurationDialogMergesServersAndFilters() {
        TConfig config(ConfigRole::Main);
        TfrmConfig dialog(config, context());
        TSearchFTP().Add("theirs.example", "anonymous", "pw");
        kWindows[0].storeElsewhere("their filter");

        runner_.steps = {kWindows[1].fill("mine.example")};
        Press(dialog, "btnAddFtp");
        QCOMPARE(Column(dialog.AllFtpList(), 0), QStringList({"theirs.example", "mine.example"}));
        QCOMPARE(Column(dialog.FtpList(), 0), QStringList{"mine.example"});
        const auto mine = TSearchFTP().FindByHost("mine.example");
        QVERIFY(mine);
        QCOMPARE(dialog.FtpList()->topLevelItem(0)->data(0, TfrmConfig::IdRole).toInt(), mine->id);

        // The filter marked active stays marked when the list is filled again.
        runner_.steps = {kWindows[0].fill("my filter")};
        Press(dialog, "btnAddFilter");
        QCOMPARE(Column(dialog.FilterList(), 0), QStringList({"their filter", "my filter"}));
        dialog.FilterList()->setCurrentItem(dialog.FilterList()->topLevelItem(1));
        dialog.ToggleActiveFilter();
        kWindows[0].storeElsewhere("another");
        runner_.steps = {kWindows[0].fill("my filter 2")};
        dialog.FilterList()->setCurrentItem(dialog.FilterList()->topLevelItem(1));
        Press(dialog, "btnEditFilter");
        QCOMPARE(Column(dialog.FilterList(), 0),
                 QStringList({"their filter", "my filter 2", "another"}));
        QCOMPARE(Column(dialog.FilterList(), 2), QStringList({"No", "Yes", "No"}));
        QCOMPARE(kWindows[0].stored(), QStringList({"their filter", "my filter 2", "another"}));
    }

    // The desktop reads config.tbl when it starts; a configuration that ferrisk-cli stored since
    // is listed by the save flow, kept when the desktop saves its own, and its name is checked.
    void saveFlowKeepsConfigurationsStoredMeanwhile() {
        TConfig desktop(ConfigRole::Main);
        {
            TConfig cli(ConfigRole::Main);
            cli.NAME = "Office";
            cli.AppendCurrent();
        }
        QStringList listed;
        runner_.steps = {[&listed](QDialog& d) {
                             listed = Column(Child<DropListView>(d, "lvConfigurations"), 0);
                             Child<QLineEdit>(d, "edtConfigName")->setText("Office");
                             Press(d, "btnLoadSave");
                             return d.result();
                         },
                         [](QDialog& d) {
                             Child<QLineEdit>(d, "edtConfigName")->setText("Laptop");
                             Press(d, "btnLoadSave");
                             return d.result();
                         }};
        boxes_.answers = {MessageBoxes::Answer::No}; // "Rewrite configuration?"
        QVERIFY(TfrmLoadSaveConfiguration::ShowSaveDialog(desktop, context()));
        QCOMPARE(listed, QStringList{"Office"});
        QCOMPARE(boxes_.Texts(), QStringList{"Rewrite configuration?"});

        TConfig reader(ConfigRole::ReadOnly);
        QCOMPARE(reader.Count(), 2);
        QCOMPARE(reader.FindIdByName("Office"), 0);
        QCOMPARE(reader.FindIdByName("Laptop"), 1);
        QCOMPARE(reader.DefaultId(), 1);
        QCOMPARE(desktop.ID, 1);
    }
};

FERRISK_UI_TEST(ConcurrentCatalogueDialogsTest)
#include "concurrent_catalogue_dialogs_test.moc"
