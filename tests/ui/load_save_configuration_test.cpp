// The load and save flows of search configurations: the list, "Set Default", loading, saving
// under a new or a stored name with their questions, and what reaches config.tbl.
#include "catalogues/config.h"
#include "ui/common/drop_list_view.h"
#include "ui/config/frm_load_save_configuration.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>
#include <QPushButton>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;

/// A step that types `name` and presses "Save" (or "Load").
ScriptedRunner::Step saveAs(const QString& name) {
    // The step fills the name field, presses the button and hands back `d.result()`, so the
    // scripted runner gets whatever result the press left on the dialog.
    return [name](QDialog& d) {
        Child<QLineEdit>(d, "edtConfigName")->setText(name);
        Press(d, "btnLoadSave");
        return d.result();
    };
}

// One row of config.tbl as read back: its name, its ID, and whether LOADPREDCONFIG marks it as the
// default.
struct Stored {
    std::string name;
    std::int32_t id;
    bool isDefault;
};

/// The rows of config.tbl as a fresh object reads them.
std::vector<Stored> storedRows() {
    // A separate ReadOnly object reads the file, so the rows show what was written to config.tbl
    // rather than the main object's memory. Records are numbered from 1 to `Count()`.
    TConfig reader(ConfigRole::ReadOnly);
    std::vector<Stored> rows;
    for (int n = 1; n <= reader.Count(); ++n) {
        reader.LoadByRecNo(n);
        rows.push_back({reader.NAME, reader.ID, reader.LOADPREDCONFIG});
    }
    return rows;
}

// A "*" after the default row's name lets one string list show both the row order and the default,
// e.g. {"Office*", "Home"}.
QStringList names(const std::vector<Stored>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << QString::fromStdString(r.name) + (r.isDefault ? "*" : "");
    return out;
}

} // namespace

// Each test gets a fresh home folder and main TConfig from `init`. `cleanup` requires the runner
// to have met no unexpected dialog, then drops the configuration before the home it lives in.
class LoadSaveConfigurationTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The object the dialogs list from, load into and save from.
    std::unique_ptr<TConfig> config_;
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

    // Dialogs get the scripted pair: message boxes take their answers from `boxes_.answers` in
    // order and record what they showed, and each opened dialog runs the next step of
    // `runner_.steps`.
    DialogContext context() { return ScriptedContext(boxes_, runner_); }

    /// Stores the configurations `names` (the first one the default) through the main object.
    void store(const QStringList& list) {
        for (const QString& name : list) {
            config_->NAME = name.toStdString();
            // Each stored row gets values derived from its name so a load can be checked, e.g.
            // "Home" gives 2 + 4 = 6 threads and "host=Home".
            config_->THREADSCOUNT = 2 + static_cast<int>(name.size());
            config_->INDEXSERVER = "host=" + name.toStdString();
            config_->AppendCurrent();
        }
        // Index 0 is the first name appended, so after `store({"Office", "Home"})` the file reads
        // {"Office*", "Home"}.
        config_->MarkDefault(0);
        QVERIFY(config_->SaveFile().ok());
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        config_ = std::make_unique<TConfig>(ConfigRole::Main);
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        config_.reset();
        home_.reset();
    }

    void dialogsListTheConfigurations() {
        store({"Office", "Home"});
        config_->NAME = "in use";
        config_->THREADSCOUNT = 42;
        config_->INDEXSERVER = "host=in.use";
        // The dialog is built directly, without running it, so its widgets can be inspected.
        TfrmLoadSaveConfiguration load(TfrmLoadSaveConfiguration::Kind::Load, *config_);
        QCOMPARE(load.windowTitle(), QString("Load Configuration"));
        QVERIFY(!load.NameField()->isEnabled());
        QCOMPARE(Child<QPushButton>(load, "btnLoadSave")->text(), QString("Load"));
        QCOMPARE(Child<QPushButton>(load, "btnSetDefault")->toolTip(),
                 QString("Set default configuration"));
        QCOMPARE(Column(load.List(), 0), QStringList({"Office", "Home"}));
        // The second column shows "Yes" only for the default row, which `store` made the first
        // one.
        QCOMPARE(Column(load.List(), 1), QStringList({"Yes", "No"}));
        QCOMPARE(load.NameField()->maxLength(), 50);
        // Listing does not touch the configuration in use.
        QCOMPARE(config_->NAME, std::string("in use"));
        QCOMPARE(config_->THREADSCOUNT, 42);
        QCOMPARE(config_->INDEXSERVER, std::string("host=in.use"));
        // Choosing a row shows its name.
        load.List()->setCurrentItem(load.List()->topLevelItem(1));
        QCOMPARE(load.ConfigurationName(), QString("Home"));

        TfrmLoadSaveConfiguration save(TfrmLoadSaveConfiguration::Kind::Save, *config_);
        QCOMPARE(save.windowTitle(), QString("Save configuration"));
        QVERIFY(save.NameField()->isEnabled());
        QCOMPARE(Child<QPushButton>(save, "btnLoadSave")->text(), QString("Save"));
    }

    void loadingMakesTheMarkedRowTheDefault() {
        store({"Office", "Home", "Lab"});
        QString shownFirst;
        QStringList marks;
        // A single step captures the name shown on opening, marks row 2 ("Lab") as default,
        // records the marks, then selects and loads row 1 ("Home"). The default mark and the
        // loaded row are independent of each other.
        runner_.steps = {[&](QDialog& d) {
            auto& dialog = static_cast<TfrmLoadSaveConfiguration&>(d);
            shownFirst = dialog.ConfigurationName(); // the first row is current
            dialog.List()->setCurrentItem(dialog.List()->topLevelItem(2));
            Press(d, "btnSetDefault");
            marks = Column(dialog.List(), 1);
            dialog.List()->setCurrentItem(dialog.List()->topLevelItem(1));
            Press(d, "btnLoadSave");
            return d.result();
        }};
        QVERIFY(TfrmLoadSaveConfiguration::ShowLoadDialog(*config_, context()));
        QCOMPARE(shownFirst, QString("Office"));
        QCOMPARE(marks, QStringList({"No", "No", "Yes"}));
        QCOMPARE(config_->NAME, std::string("Home"));
        // The thread count is 2 plus the four letters of "Home".
        QCOMPARE(config_->THREADSCOUNT, 6);
        QCOMPARE(config_->INDEXSERVER, std::string("host=Home"));
        QVERIFY(!config_->Modified);
        // The "Set Default" click reaches the file even though a different row was loaded.
        QCOMPARE(names(storedRows()), QStringList({"Office", "Home", "Lab*"}));
    }

    void cancelledLoadLoadsNothing() {
        store({"Office"});
        config_->NAME = "in use";
        // Cancel makes `ShowLoadDialog` return false, and the configuration in use keeps its
        // values.
        runner_.steps = {PressStep("btnCancel")};
        QVERIFY(!TfrmLoadSaveConfiguration::ShowLoadDialog(*config_, context()));
        QCOMPARE(config_->NAME, std::string("in use"));
    }

    void savingUnderANewName() {
        store({"Office"});
        config_->Modified = true;
        config_->THREADSCOUNT = 9;
        // An empty name is refused and the dialog comes again.
        runner_.steps = {saveAs(""), saveAs("Night")};
        QVERIFY(TfrmLoadSaveConfiguration::ShowSaveDialog(*config_, context()));
        QCOMPARE(boxes_.Texts(), QStringList{"Input configuration name!"});
        QCOMPARE(boxes_.shown[0].caption, QString("Warning"));
        QCOMPARE(boxes_.shown[0].icon, MessageBoxes::Icon::Warning);
        QCOMPARE(runner_.opened.size(), 2);
        QVERIFY(!config_->Modified);
        QCOMPARE(config_->NAME, std::string("Night"));
        // A saved configuration is always the default one.
        QCOMPARE(names(storedRows()), QStringList({"Office", "Night*"}));
        // After the save, the main object carries the ID of the row it wrote.
        QCOMPARE(storedRows()[1].id, config_->ID);
    }

    void savingUnderAStoredName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("same name") << "Home" << QStringList({"Office", "Home*"});
        // Names are compared case-sensitively: "HOME" does not match "Home", so a third row is
        // added instead of asking.
        QTest::newRow("other letter case") << "HOME" << QStringList({"Office", "Home", "HOME*"});
    }
    void savingUnderAStoredName() {
        QFETCH(QString, typed);
        QFETCH(QStringList, stored);
        store({"Office", "Home"});
        config_->Modified = true;
        config_->THREADSCOUNT = 33;
        // "No" shows the dialog again; "Yes" rewrites.
        runner_.steps = {saveAs(typed), saveAs(typed)};
        // Answers are used in order: "No" to the first rewrite question reopens the dialog, and
        // "Yes" to the second rewrites "Home".
        boxes_.answers = {Answer::No, Answer::Yes};
        QVERIFY(TfrmLoadSaveConfiguration::ShowSaveDialog(*config_, context()));
        QCOMPARE(names(storedRows()), stored);
        if (typed == "Home") {
            QCOMPARE(boxes_.Texts(),
                     QStringList({"Rewrite configuration?", "Rewrite configuration?"}));
            QCOMPARE(boxes_.shown[0].caption, QString("Confirmation"));
            QCOMPARE(boxes_.shown[0].buttons, MessageBoxes::Buttons::YesNoCancel);
            TConfig reader(ConfigRole::ReadOnly);
            // A fresh reader checks that the rewritten row holds the thread count in use, 33, in
            // place of the stored 6.
            QVERIFY(reader.LoadById(reader.FindIdByName("Home")));
            QCOMPARE(reader.THREADSCOUNT, 33);
        } else {
            // Only one dialog opens here, so the second scripted step is never used and is
            // dropped.
            QVERIFY(boxes_.shown.empty()); // names differ in letter case: a new configuration
            runner_.steps.clear();
        }
        QVERIFY(!config_->Modified);
    }

    void cancelledSaveStoresNothing() {
        store({"Office"});
        config_->Modified = true;
        runner_.steps = {PressStep("btnCancel")};
        // After a cancel, `Modified` stays set and the file still holds only the first stored row.
        QVERIFY(!TfrmLoadSaveConfiguration::ShowSaveDialog(*config_, context()));
        QVERIFY(config_->Modified);
        QCOMPARE(names(storedRows()), QStringList({"Office*"}));
    }

    void aSaveThatCannotBeWrittenIsReported() {
        config_->Modified = true;
        // The Database folder is replaced by a file: config.tbl cannot be written.
        const QString database = home_->DataFolder() + "/Database";
        // With a plain file where the Database folder should be, writing config.tbl fails. The
        // save then returns false, shows one "Error" box and leaves `Modified` set.
        QDir(database).removeRecursively();
        QFile blocker(database);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        runner_.steps = {saveAs("Night")};
        QVERIFY(!TfrmLoadSaveConfiguration::ShowSaveDialog(*config_, context()));
        QCOMPARE(boxes_.shown.size(), std::size_t(1));
        QCOMPARE(boxes_.shown[0].caption, QString("Error"));
        QVERIFY(boxes_.shown[0].text.startsWith("The configuration could not be saved:"));
        QVERIFY(config_->Modified);
        // The folder is put back after the check.
        QFile::remove(database);
        QDir().mkpath(database);
    }
};

FERRISK_UI_TEST(LoadSaveConfigurationTest)
#include "load_save_configuration_test.moc"
