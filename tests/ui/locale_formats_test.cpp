// Times and dates that people read follow the user's locale: the grid's Time and Date columns,
// the exports of the grid, and the filter descriptions. Files that programs read back (result
// sets) keep their stored format whatever the locale.
#include "catalogues/date_time.h"
#include "catalogues/search_filters.h"
#include "ui/catalogues/frm_filters.h"
#include "ui/main/frm_main.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <utime.h>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

/// The local time 5 March 2026 14:07:08 as a POSIX time.
std::time_t fileTime() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 8;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

} // namespace

class LocaleFormatsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        const auto file = home_->Dir().write("tree/report.txt", "text");
        const utimbuf times{fileTime(), fileTime()};
        ::utime(file.c_str(), &times);
        StoreConfiguration("Folders", 1, {(home_->Dir().path() / "tree").string()}, true);
        TSearchFilters filters;
        filters.FILTER_NAME = "Afternoon";
        filters.FILTER_ISDATE = true;
        filters.FILTER_DATELE = true;
        filters.FILTER_DATE = EncodeDate(2026, 3, 5);
        filters.FILTER_ISTIME = true;
        filters.FILTER_TIMELE = true;
        filters.FILTER_TIME = EncodeTime(14, 7, 8);
        filters.AppendCurrent();
    }
    void cleanup() {
        QLocale::setDefault(QLocale::system());
        home_.reset();
    }

    void textsForPeopleFollowTheLocale_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::newRow("English (United States)")
            << QLocale(QLocale::English, QLocale::UnitedStates) << "2:07:08 PM"
            << "3/5/26";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "14:07:08"
                                << "05.03.26";
    }
    void textsForPeopleFollowTheLocale() {
        QFETCH(QLocale, locale);
        QFETCH(QString, time);
        QFETCH(QString, date);
        QLocale::setDefault(locale);
        ScriptedPrompts prompts;
        QString filterText;
        MainWindowSetup setup;
        setup.prompts = &prompts;
        setup.walkNetworkWhenEmpty = false;
        setup.dialogs.run = [&filterText](QDialog& dialog) {
            if (auto* list = dialog.findChild<QTreeWidget*>("lvFilters"))
                filterText = list->topLevelItem(0)->text(1);
            return int(QDialog::Rejected);
        };
        TfrmMain window(std::move(setup));
        QVERIFY(window.Startup());

        // The grid after a search started with Enter in the mask field.
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(WaitForSearchEnd(window));
        const ResultsModel& model = window.Grid()->Model();
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.CellText(0, ResultsModel::Time), time);
        QCOMPARE(model.CellText(0, ResultsModel::Date), date);
        // The exports write what the grid shows.
        const QString exported = home_->DataFolder() + "/results.csv";
        QVERIFY(window.Grid()->ExportTo(exported));
        const QStringList lines = ReadText(exported).split("\r\n");
        QVERIFY(lines.size() >= 2);
        QCOMPARE(lines[1].split(';').value(ResultsModel::Date), date);
        QCOMPARE(lines[1].split(';').value(ResultsModel::Time), time);
        // A result set is read back by programs: its times keep the stored form.
        const QString saved = home_->DataFolder() + "/set.srd";
        QVERIFY(window.Grid()->SaveResultsTo(saved));
        const QString stored = ReadText(saved);
        // (The stored row is searched for its quoted time only: the temporary folder's random
        // name may hold any letters, "PM" among them.)
        QVERIFY2(stored.contains("\"14:07:08\"") && !stored.contains(" PM\""), qPrintable(stored));

        // The filters window describes the filter in the same formats.
        window.findChild<QAction*>("mnuSearchFilters")->trigger();
        QCOMPARE(filterText, "Date later " + date + ", Time later " + time);
    }
};

FERRISK_UI_TEST(LocaleFormatsTest)
#include "locale_formats_test.moc"
