// The filter editor and the filters window: the toggles and their fields, the checks on OK with
// their messages, what a filter stores, and the list of filters with its buttons.
#include "catalogues/search_filters.h"
#include "ui/catalogues/frm_filter.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/common/drop_list_view.h"
#include "ui/dialog_test_support.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

using Answer = MessageBoxes::Answer;
using Mode = TfrmFilter::Mode;

// Resets a fresh filter object, lets set change some fields, and appends it as a new stored row.
// Fields that set leaves alone keep their reset values. Returns the new row's id.
std::int32_t storeFilter(const std::function<void(TSearchFilters&)>& set) {
    TSearchFilters f;
    f.Reset();
    set(f);
    return f.AppendCurrent().id;
}

// Reads row id into a fresh TSearchFilters and returns its values, so the test sees what was
// stored rather than what an editor holds.
SearchFilterValues load(std::int32_t id) {
    TSearchFilters f;
    f.LoadById(id);
    return f;
}

} // namespace

class FilterDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // Records every box the editor and window show. With no queued answers, it gives the default
    // replies.
    ScriptedBoxes boxes_;
    ScriptedRunner runner_;

private slots:
    // A new test home and new scripted objects for every test function, so boxes, steps and counts
    // never carry over.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        boxes_ = ScriptedBoxes();
        runner_ = ScriptedRunner();
    }
    // Fails the test if the filters window opened an editor that no runner step was queued for.
    void cleanup() {
        QCOMPARE(runner_.unexpected, 0);
        home_.reset();
    }

    // The editor opens with every toggle released, the date field disabled, and the defaults
    // After, >, 0 and B. The name field is capped at 50 characters.
    void togglesEnableTheirFields() {
        TfrmFilter editor(Mode::Adding, boxes_);
        QCOMPARE(editor.windowTitle(), QString("Search Filter"));
        auto* date = Child<QToolButton>(editor, "sbDate");
        auto* dateFrom = Child<QToolButton>(editor, "sbDateFrom");
        QCOMPARE(date->text(), QString("&Date"));
        QCOMPARE(dateFrom->text(), QString("D&ate from"));
        QVERIFY(!date->isChecked());
        QVERIFY(!Child<QDateEdit>(editor, "dtpDate")->isEnabled());
        QCOMPARE(Child<QComboBox>(editor, "cbDateLE")->currentText(), QString("After"));
        QCOMPARE(Child<QComboBox>(editor, "cbSizeML")->currentText(), QString(">"));
        QCOMPARE(Child<QLineEdit>(editor, "edtSize")->text(), QString("0"));
        QCOMPARE(Child<QComboBox>(editor, "cbSizeUnit")->currentText(), QString("B"));
        QCOMPARE(Child<QLineEdit>(editor, "edtFilterName")->maxLength(), 50);
        // One toggle of a pair at most; both may be up.
        date->click();
        QVERIFY(Child<QDateEdit>(editor, "dtpDate")->isEnabled());
        dateFrom->click();
        QVERIFY(!date->isChecked());
        QVERIFY(!Child<QDateEdit>(editor, "dtpDate")->isEnabled());
        QVERIFY(Child<QDateEdit>(editor, "dtpDateTill")->isEnabled());
        dateFrom->click();
        QVERIFY(!dateFrom->isChecked() && !date->isChecked());
        // The number fields take digits only.
        Child<QToolButton>(editor, "sbSize")->click();
        // TypeInto types key by key, so the digit-only validator drops x and -. The text "1x2-3"
        // becomes "123".
        TypeInto(Child<QLineEdit>(editor, "edtSize"), "1x2-3");
        QCOMPARE(Child<QLineEdit>(editor, "edtSize")->text(), QString("123"));
    }

    void addingStoresTheConditionsOfTheTogglesDown() {
        TfrmFilter editor(Mode::Adding, boxes_);
        editor.SetFilterName("Evening");
        Child<QToolButton>(editor, "sbTime")->click();
        // Index 1 of the time combo is Before, which is stored as FILTER_TIMELE false (see the
        // check below).
        Child<QComboBox>(editor, "cbTimeLE")->setCurrentIndex(1); // Before
        Child<QTimeEdit>(editor, "dtpTime")->setTime(QTime(18, 30));
        Child<QToolButton>(editor, "sbSizeFrom")->click();
        Child<QLineEdit>(editor, "edtSizeFrom")->setText("1");
        // Unit indexes 1 and 2 are stored unchanged as FILTER_FEILESIZEFROMNAME 1 and
        // FILTER_FEILESIZETONAME 2.
        Child<QComboBox>(editor, "cbSizeFromUnit")->setCurrentIndex(1);
        Child<QLineEdit>(editor, "edtSizeTo")->setText("2");
        Child<QComboBox>(editor, "cbSizeToUnit")->setCurrentIndex(2);
        Child<QCheckBox>(editor, "chbReadOnly")->setChecked(true);
        Child<QCheckBox>(editor, "chbSystem")->setChecked(true);
        Press(editor, "btnOK");
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        TSearchFilters filters;
        // CopyInto moves the editor's state into the filter object, and AppendCurrent stores it.
        // load() then reads it back through a separate object.
        editor.CopyInto(filters);
        const std::int32_t id = filters.AppendCurrent().id;
        const SearchFilterValues v = load(id);
        QCOMPARE(v.FILTER_NAME, std::string("Evening"));
        QVERIFY(v.FILTER_ISTIME);
        QVERIFY(!v.FILTER_TIMELE);
        // The date toggle was never pressed, yet FILTER_DATELE reads true: the value Reset gives
        // it is stored unchanged.
        QVERIFY(v.FILTER_DATELE); // the reset value
        QVERIFY(!v.FILTER_ISDATE && !v.FILTER_FILESIZESEL);
        QCOMPARE(DecodeTime(v.FILTER_TIME).hour, 18);
        QCOMPARE(DecodeTime(v.FILTER_TIME).minute, 30);
        QVERIFY(v.FILTER_FILEFROMTO);
        QCOMPARE(v.FILTER_FILESIZEFROM, 1);
        QCOMPARE(v.FILTER_FILESIZETO, 2);
        QCOMPARE(v.FILTER_FEILESIZEFROMNAME, 1);
        QCOMPARE(v.FILTER_FEILESIZETONAME, 2);
        QVERIFY(v.Attributes.Flag(TSearchFilterFileAttr::ReadOnly));
        QVERIFY(v.Attributes.Flag(TSearchFilterFileAttr::System));
        QVERIFY(!v.Attributes.Flag(TSearchFilterFileAttr::Hidden));
        // A Before time condition makes the description start with "Time earlier".
        QCOMPARE(TSearchFilters::DescriptionOf(v).substr(0, 12), std::string("Time earlier"));
    }

    // Shows how stored flags map to the combos. DATELE true shows After, TIMELE false shows
    // Before, FILEML false shows "<", and unit 3 shows GB.
    void editingShowsTheStoredFilter() {
        const std::int32_t id = storeFilter([](TSearchFilters& f) {
            f.FILTER_NAME = "Big";
            f.FILTER_ISDATE = true;
            f.FILTER_DATELE = true;
            f.FILTER_DATE = EncodeDate(2024, 3, 1);
            f.FILTER_ISTIME = true;
            f.FILTER_TIMELE = false;
            f.FILTER_TIME = EncodeTime(8, 15, 0);
            f.FILTER_FILESIZESEL = true;
            f.FILTER_FILEML = false;
            f.FILTER_FILESIZE = 700;
            f.FILTER_FEILESIZENAME = 3;
        });
        TfrmFilter editor(Mode::Editing, boxes_);
        editor.LoadFrom(load(id));
        QCOMPARE(editor.FilterName(), QString("Big"));
        QVERIFY(Child<QToolButton>(editor, "sbDate")->isChecked());
        QCOMPARE(Child<QComboBox>(editor, "cbDateLE")->currentText(), QString("After"));
        QCOMPARE(Child<QDateEdit>(editor, "dtpDate")->date(), QDate(2024, 3, 1));
        QCOMPARE(Child<QComboBox>(editor, "cbTimeLE")->currentText(), QString("Before"));
        QCOMPARE(Child<QTimeEdit>(editor, "dtpTime")->time(), QTime(8, 15));
        QCOMPARE(Child<QComboBox>(editor, "cbSizeML")->currentText(), QString("<"));
        QCOMPARE(Child<QLineEdit>(editor, "edtSize")->text(), QString("700"));
        QCOMPARE(Child<QComboBox>(editor, "cbSizeUnit")->currentText(), QString("GB"));
        QVERIFY(Child<QLineEdit>(editor, "edtSize")->isEnabled());
        // Releasing the size toggle stores no size condition.
        Child<QToolButton>(editor, "sbSize")->click();
        Press(editor, "btnOK");
        TSearchFilters filters;
        // The row is loaded before CopyInto so that UpdateRow writes the editor's values over the
        // existing row id.
        QVERIFY(filters.LoadById(id));
        editor.CopyInto(filters);
        QVERIFY(filters.UpdateRow(id).ok());
        const SearchFilterValues v = load(id);
        QVERIFY(!v.FILTER_FILESIZESEL);
        QVERIFY(v.FILTER_ISDATE);
    }

    void editorChecks_data() {
        // The mode travels as an int column and is cast back to Mode in editorChecks.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size"); // typed into the single size field, with Size down
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("focus");
        const int adding = int(Mode::Adding), editing = int(Mode::Editing);
        QTest::newRow("blank name") << adding << "   "
                                    << "1"
                                    << "Please input filter name!"
                                    << "Warning"
                                    << "edtFilterName";
        // "old ONE" matches the listed "Old One" only when case is ignored. Adding mode still
        // refuses it.
        QTest::newRow("listed name, other case") << adding << "old ONE"
                                                 << "1"
                                                 << "The name of the filter already is in the list!"
                                                 << "Warning"
                                                 << "edtFilterName";
        QTest::newRow("empty size") << adding << "New"
                                    << ""
                                    << "'' is not a valid integer value"
                                    << "Error"
                                    << "edtSize";
        // 2147483648 is one past the largest 32-bit signed value. The last row shows that
        // 2147483647 itself is accepted.
        QTest::newRow("size beyond 32 bits") << editing << "Old one"
                                             << "2147483648"
                                             << "'2147483648' is not a valid integer value"
                                             << "Error"
                                             << "edtSize";
        // In editing mode a listed name is accepted, so an edited filter may keep a name that is
        // already in the list.
        QTest::newRow("editing takes a listed name") << editing << "Old one"
                                                     << "5"
                                                     << ""
                                                     << ""
                                                     << "";
        QTest::newRow("largest size") << adding << "New"
                                      << "2147483647"
                                      << ""
                                      << ""
                                      << "";
    }
    // Shows the editor so focusWidget can be checked. It lists "Old One" and "Other", presses
    // Size, and sets the size text directly. On refusal the dialog stays open, shows one box with
    // its caption, and moves focus to the field at fault.
    void editorChecks() {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(QString, focus);
        TfrmFilter editor(static_cast<Mode>(mode), boxes_);
        editor.show();
        editor.SetListedNames({"Old One", "Other"});
        editor.SetFilterName(name);
        Child<QToolButton>(editor, "sbSize")->click();
        Child<QLineEdit>(editor, "edtSize")->setText(size);
        Press(editor, "btnOK");
        if (message.isEmpty()) {
            QCOMPARE(editor.result(), int(QDialog::Accepted));
            QVERIFY(boxes_.shown.empty());
            return;
        }
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(editor.isVisible());
        QCOMPARE(boxes_.Texts(), QStringList{message});
        QCOMPARE(boxes_.shown[0].caption, caption);
        QCOMPARE(editor.focusWidget(), Child<QWidget>(editor, qPrintable(focus)));
    }

    // 99999999999 in the size-to field is beyond 32 bits, so OK is refused. A separate filter
    // object the editor never touched keeps its fields, and nothing is stored.
    void refusedSizeLeavesTheFilterObjectAlone() {
        TSearchFilters filters;
        filters.FILTER_NAME = "Active";
        filters.FILTER_ISDATE = true;
        TfrmFilter editor(Mode::Adding, boxes_);
        editor.SetFilterName("New");
        Child<QToolButton>(editor, "sbSizeFrom")->click();
        Child<QLineEdit>(editor, "edtSizeTo")->setText("99999999999");
        Press(editor, "btnOK");
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        // A host copies the editor only after OK: nothing was reset or stored.
        QCOMPARE(filters.FILTER_NAME, std::string("Active"));
        QVERIFY(filters.FILTER_ISDATE);
        QCOMPARE(filters.Count(), 0);
    }

    // Two filters are stored first. The second column holds each filter's description, empty for
    // one with no conditions and "File attributes is H" for the hidden one.
    void filtersWindow() {
        storeFilter([](TSearchFilters& f) { f.FILTER_NAME = "First"; });
        const std::int32_t hidden = storeFilter([](TSearchFilters& f) {
            f.FILTER_NAME = "Hidden";
            f.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, true);
        });
        TSearchFilters filters;
        TfrmFilters window(filters, ScriptedContext(boxes_, runner_));
        QCOMPARE(window.windowTitle(), QString("Search Filters"));
        QCOMPARE(window.List()->headerItem()->text(0), QString("Filter"));
        QCOMPARE(window.List()->headerItem()->text(1), QString());
        QCOMPARE(Column(window.List(), 0), QStringList({"First", "Hidden"}));
        QCOMPARE(Column(window.List(), 1), QStringList({"", "File attributes is H"}));

        // Add: the editor offers "Filter3" and knows the listed names.
        QString offered;
        // One step handles the whole add. The first OK with "first" is refused and the editor
        // stays open, then "Archive" is accepted. The step returns the editor's final result.
        runner_.steps = {[&](QDialog& d) {
            auto& editor = static_cast<TfrmFilter&>(d);
            offered = editor.FilterName();
            editor.SetFilterName("first"); // listed in other letter case: refused
            Press(editor, "btnOK");
            editor.SetFilterName("Archive");
            Child<QCheckBox>(editor, "chbArchive")->setChecked(true);
            Press(editor, "btnOK");
            return editor.result();
        }};
        Press(window, "btnAdd");
        // With two filters listed, the editor offered the name Filter3.
        QCOMPARE(offered, QString("Filter3"));
        QCOMPARE(boxes_.Texts(), QStringList{"The name of the filter already is in the list!"});
        QCOMPARE(Column(window.List(), 0), QStringList({"First", "Hidden", "Archive"}));
        QCOMPARE(TSearchFilters().Count(), 3);

        // Edit the second row: renamed to a listed name, accepted in editing mode.
        window.List()->setCurrentItem(window.List()->topLevelItem(1));
        // FillStep casts the opened dialog to TfrmFilter, renames it and clears Hidden, then
        // presses btnOK.
        runner_.steps = {FillStep<TfrmFilter>([](TfrmFilter& editor) {
            editor.SetFilterName("First");
            Child<QCheckBox>(editor, "chbHidden")->setChecked(false);
        })};
        Press(window, "btnEdit");
        // Editing accepts the duplicate name "First". The list and the stored row both change, and
        // clearing Hidden empties the description.
        QCOMPARE(Column(window.List(), 0), QStringList({"First", "First", "Archive"}));
        QCOMPARE(Column(window.List(), 1), QStringList({"", "", "File attributes is A"}));
        QCOMPARE(load(hidden).FILTER_NAME, std::string("First"));

        // Delete asks first.
        boxes_.Clear();
        // Answers are used in order. The first Delete gets No and removes nothing; the second gets
        // Yes and removes the current second row, leaving First and Archive.
        boxes_.answers = {Answer::No, Answer::Yes};
        Press(window, "btnDelete");
        QCOMPARE(window.List()->topLevelItemCount(), 3);
        Press(window, "btnDelete");
        QCOMPARE(boxes_.Texts(), QStringList({"Delete filter?", "Delete filter?"}));
        QCOMPARE(boxes_.shown[0].caption, QString("Confirmation"));
        QCOMPARE(boxes_.shown[0].icon, MessageBoxes::Icon::Question);
        QCOMPARE(Column(window.List(), 0), QStringList({"First", "Archive"}));
        QCOMPARE(TSearchFilters().Count(), 2);
    }
};

FERRISK_UI_TEST(FilterDialogsTest)
#include "filter_dialogs_test.moc"
