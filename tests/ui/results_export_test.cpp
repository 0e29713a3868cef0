// Exports of the results grid: the CSV file byte for byte (";" in a name, quotes, empty cells,
// hidden columns, the order shown), HTML entities, the workbook read back, the extension rules
// of the save dialog, and the "No Search Results" message.
#include "engine/results/results_table.h"
#include "ui/results/frm_grid.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/ui_test_support.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QUrl>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// One fixture row; init turns date and time into one stamp with EncodeDateTime.
struct Row {
    const char* name;
    std::int64_t size;
    DateParts date;
    TimeParts time;
    const char* attr;
    const char* relevancy;
};

// Each row is an export case. The second has ";", the CSV separator, in its name and empty
// relevancy. The third has double quotes, size 0 and an empty attribute cell. The fourth has a
// name starting with "=", a leap day, midnight, and a size of 3221225472, which is 3 × 1024³ and
// above the signed 32-bit range.
const Row kRows[] = {
    {"/data/plain.txt", 5, {2024, 3, 15}, {10, 30, 0}, "A", "45%"},
    {"/data/a;b.txt", 2048, {2024, 1, 2}, {8, 5, 9}, "HR", ""},
    {"/data/say \"hi\".txt", 0, {1999, 12, 31}, {23, 59, 59}, "", "100%"},
    {"/data/=SUM(1,2).txt", 3221225472, {2024, 2, 29}, {0, 0, 0}, "A", "--"},
};

// A file that cannot be opened reads as an empty array.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fixture path comes as a std::string from string() and is turned into a QString for QFile.
QString fixturePath(const char* name) {
    return QString::fromStdString(fixture(name).string());
}

/// Runs a program and gives its standard output; null when it could not run or failed.
QByteArray runProgram(const QString& program, const QStringList& arguments) {
    // Waits at most 120000 ms, two minutes. A timeout, a crash or a non-zero exit code all give an
    // empty array, which the callers' content checks then reject.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

} // namespace

class ResultsExportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    ResultStore table_;
    ScriptedPrompts prompts_;
    ScriptedFileChooser chooser_;
    std::unique_ptr<TfrmGrid> grid_;
    // The output folder for this test, under which path() builds every export name.
    QString dir_;

    QString path(const QString& name) const { return dir_ + "/" + name; }

private slots:
    void initTestCase() {
        // Dates in the grid follow the locale: a fixed one keeps the expected files stable.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    // The system locale is put back so that later test classes do not inherit the UK one.
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }

    // Every test starts with the four kRows in array order, a chooser with no scripted saves, and
    // a grid that asks for file names through that chooser.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        dir_ = QString::fromStdString(home_->Dir().mkdir("out").string());
        table_ = ResultStore();
        for (const Row& r : kRows)
            table_.Append({r.name, r.size, EncodeDateTime(r.date, r.time), r.attr, r.relevancy, {}, {}});
        prompts_ = ScriptedPrompts();
        chooser_ = ScriptedFileChooser();
        grid_ = std::make_unique<TfrmGrid>(prompts_);
        grid_->SetFileChooser(&chooser_);
        grid_->SetStore(&table_);
    }
    void cleanup() {
        grid_.reset();
        home_.reset();
    }

    // Hiding Size and Date must drop those cells from the header and from every line, which the
    // second fixture holds.
    void csvMatchesTheExpectedFile_data() {
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all columns") << QList<int>{} << "grid_export.csv";
        QTest::newRow("Size and Date hidden")
            << QList<int>{ResultsModel::Size, ResultsModel::Date} << "grid_export_hidden.csv";
    }
    void csvMatchesTheExpectedFile() {
        QFETCH(QList<int>, hidden);
        QFETCH(QString, expected);
        for (const int c : hidden)
            grid_->HideColumn(c);
        // Empty type: an unextended name would get .csv (see extensionRules), and here .csv is
        // typed.
        chooser_.saves.push_back({path("results.csv"), {}});
        grid_->ExportResults();
        // Compared byte for byte, so quoting, separators and line endings all have to match the
        // fixture.
        QCOMPARE(readBytes(path("results.csv")),
                 readBytes(fixturePath(expected.toUtf8().constData())));
        // The only question is the one that ends the export, naming the file.
        QCOMPARE(prompts_.Captions(), QStringList{"Results Exported"});
        QVERIFY(prompts_.asked[0].text.contains(path("results.csv")));
    }

    void exportEndsWithItsPathAndTheWayToItsFolder_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opens");
        QTest::newRow("open the folder") << 0 << true;
        QTest::newRow("leave it") << 1 << false;
    }
    // Answer 0 is yes and 1 is no, the same as in replacingAnExportAsksFirst.
    void exportEndsWithItsPathAndTheWayToItsFolder() {
        QFETCH(int, answer);
        QFETCH(bool, opens);
        QStringList urls;
        // OpenUrl is replaced so that no folder really opens; the path is cleaned so it compares
        // equal to dir_.
        grid_->Actions().OpenUrl = [&](const QUrl& url) {
            urls << QDir::cleanPath(url.toLocalFile());
        };
        prompts_.yesNo = {answer};
        chooser_.saves.push_back({path("told.csv"), {}});
        // The export is started from the save button, as a user would start it.
        QTest::mouseClick(grid_->findChild<QPushButton*>("btnSaveSearchResult"), Qt::LeftButton);
        QCOMPARE(prompts_.Captions(), QStringList{"Results Exported"});
        // Lines are joined with a bare CR, and the message ends with one.
        QCOMPARE(prompts_.asked[0].text,
                 "The results were exported to:\r" + path("told.csv") +
                     "\r\rWould you like to open the folder that holds it?\r");
        QCOMPARE(urls, opens ? QStringList{dir_} : QStringList{});
    }

    void exportFollowsTheOrderShown() {
        grid_->SortColumn(ResultsModel::Size); // descending
        QVERIFY(grid_->ExportTo(path("sorted.csv")));
        const QList<QByteArray> lines = readBytes(path("sorted.csv")).split('\n');
        QVERIFY(lines.size() > 2);
        // Under a descending size sort the 3221225472-byte row comes first, its name quoted and
        // its size in plain bytes.
        QVERIFY(lines[1].startsWith("\"/data/=SUM(1,2).txt\";3221225472;"));
    }

    void sizeCellsUseTheConfiguredUnit() {
        // The source returns 1, which the checks below show as KB: 2048 / 1024 = 2.00 and
        // 3221225472 / 1024 = 3145728.00.
        grid_->SetSizeUnitSource([] { return 1; });
        grid_->HideAllExceptFileName();
        // Only Filename and Size are left, so each line is a name and one size cell; lines[2] is
        // the second data row.
        grid_->ShowColumn(ResultsModel::Size);
        QVERIFY(grid_->ExportTo(path("kb.csv")));
        const QList<QByteArray> lines = readBytes(path("kb.csv")).split('\n');
        // The grid's text in KB, with the locale's decimal point.
        QCOMPARE(lines[2], QByteArray("\"/data/a;b.txt\";2.00 KB\r"));
        QCOMPARE(lines[4], QByteArray("\"/data/=SUM(1,2).txt\";3145728.00 KB\r"));
    }

    void htmlWritesEntitiesAndNoColours() {
        table_.Clear();
        // The name holds <, &, > and single quotes, all of which must become entities. The
        // relevancy holds non-ASCII UTF-8 bytes, expected as numeric entities.
        table_.Append({"/d/<a&b> 'x'.txt", 1, EncodeDateTime({2024, 3, 15}, {1, 2, 3}), "",
                              "\xC3\xA9t\xC3\xA9", {}, {}});
        grid_->Model().Reload();
        chooser_.saves.push_back({path("page"), "Html file (*.html)"}); // no extension typed
        grid_->ExportResults();
        // The .html extension was added from the chosen type.
        const QByteArray page = readBytes(path("page.html"));
        QVERIFY(!page.isEmpty());
        QCOMPARE(page.count("<table"), 1);
        QVERIFY(page.contains("<th>Filename</th><th>Size</th><th>Date</th><th>Time</th>"
                              "<th>Attributes</th><th>Relevancy</th>"));
        QVERIFY(page.contains("<td>/d/&lt;a&amp;b&gt; &#39;x&#39;.txt</td>"));
        QVERIFY(page.contains("<td>&#233;t&#233;</td>"));
        // The raw name must not appear, so no markup reaches the page unescaped.
        QVERIFY(!page.contains("<a&b>"));
        // Checked in lower case, so a colour attribute or style in any case fails.
        QVERIFY(!page.toLower().contains("color"));
    }

    void workbookReadsBackWithTextsNeverFormulas() {
        chooser_.saves.push_back({path("book.xls"), "Microsoft Excel XLS File (*.xls)"});
        grid_->ExportResults();
        const QString book = path("book.xls");
        QVERIFY(QFile::exists(book));
        // A zip signature: the file is a zipped workbook even with the .xls name.
        QVERIFY(readBytes(book).startsWith("PK")); // a real (zipped) workbook

        const QString unzip = QStandardPaths::findExecutable("unzip");
        const QString xlsx2csv = QStandardPaths::findExecutable("xlsx2csv");
        // The test is skipped, not failed, when neither reader exists; each reader that is found
        // checks its own part.
        if (unzip.isEmpty() && xlsx2csv.isEmpty())
            QSKIP("neither xlsx2csv nor unzip is installed to read the workbook back");
        if (!unzip.isEmpty()) {
            // unzip -p writes the first sheet's XML to standard output.
            const QByteArray sheet = runProgram(unzip, {"-p", book, "xl/worksheets/sheet1.xml"});
            QVERIFY(sheet.contains("/data/=SUM(1,2).txt"));
            // A <f> element, with or without attributes, marks a formula; the name starting with
            // "=" must be stored as text.
            QVERIFY2(!sheet.contains("<f>") && !sheet.contains("<f "),
                     "a cell was written as a formula");
            QVERIFY(sheet.contains("<v>3221225472</v>")); // sizes in bytes are numbers
        }
        if (!xlsx2csv.isEmpty()) {
            // xlsx2csv decides by the content, not the name: it reads the .xls as a workbook.
            const QList<QByteArray> lines = runProgram(xlsx2csv, {book}).split('\n');
            QVERIFY(lines.size() >= 5);
            QCOMPARE(lines[0].trimmed(),
                     QByteArray("Filename,Size,Date,Time,Attributes,Relevancy"));
            // Dates read dd/mm/yyyy because of the UK locale set in initTestCase.
            QCOMPARE(lines[1].trimmed(), QByteArray("/data/plain.txt,5,15/03/2024,10:30:00,A,45%"));
            QCOMPARE(lines[2].trimmed(), QByteArray("/data/a;b.txt,2048,02/01/2024,08:05:09,HR,"));
            // Inner quotes are doubled and the whole field is quoted.
            QCOMPARE(lines[3].trimmed(),
                     QByteArray("\"/data/say \"\"hi\"\".txt\",0,31/12/1999,23:59:59,,100%"));
            QCOMPARE(lines[4].trimmed(),
                     QByteArray("\"/data/=SUM(1,2).txt\",3221225472,29/02/2024,00:00:00,A,--"));
        }
    }

    void extensionRules_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("written");
        // .txt is not an export type: no file is written and nothing is asked.
        QTest::newRow("results.txt writes nothing") << "results.txt"
                                                    << ""
                                                    << "";
        // With no type chosen, the unextended name gets .csv.
        QTest::newRow("no extension gets the type's") << "plain"
                                                      << ""
                                                      << "plain.csv";
        // An upper-case extension is accepted and kept as typed.
        QTest::newRow("upper-case extension") << "BIG.CSV"
                                              << ""
                                              << "BIG.CSV";
        QTest::newRow("html type, html name") << "x.HTML"
                                              << "Html file (*.html)"
                                              << "x.HTML";
        // .htm does not match the type's .html, so no file is written.
        QTest::newRow("htm is not html") << "x.htm"
                                         << "Html file (*.html)"
                                         << "";
    }
    void extensionRules() {
        QFETCH(QString, typed);
        QFETCH(QString, type);
        QFETCH(QString, written);
        chooser_.saves.push_back({path(typed), type});
        grid_->ExportResults();
        // The output folder must hold exactly the expected file or none.
        QCOMPARE(QDir(dir_).entryList(QDir::Files),
                 written.isEmpty() ? QStringList() : QStringList{written});
        // Nothing is asked or reported but where a written file is.
        QCOMPARE(prompts_.Captions(),
                 written.isEmpty() ? QStringList() : QStringList{"Results Exported"});
    }

    // With no rows, only the message box appears: the save dialog never opens and no file is made.
    void emptyTableShowsTheMessageOnly() {
        table_.Clear();
        grid_->Model().Reload();
        chooser_.saves.push_back({path("never.csv"), {}});
        grid_->ExportResults();
        QCOMPARE(prompts_.asked.size(), std::size_t(1));
        QCOMPARE(prompts_.asked[0].text, QString("There is no search results available!\r"));
        QCOMPARE(prompts_.asked[0].caption, QString("No Search Results"));
        QCOMPARE(prompts_.asked[0].lines, 2);
        QVERIFY(chooser_.asked.empty());
        QVERIFY(!QFile::exists(path("never.csv")));
    }

    void replacingAnExportAsksFirst_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << 0 << true;
        QTest::newRow("no") << 1 << false;
    }
    void replacingAnExportAsksFirst() {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        // An existing file with known content, so a replacement can be told apart from the
        // original.
        QFile old(path("old.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("keep");
        old.close();
        prompts_.yesNo.push_back(answer);
        chooser_.saves.push_back({path("old.csv"), {}});
        grid_->ExportResults();
        const QStringList asked = replaced
                                      ? QStringList{"Confirm Save As", "Results Exported"}
                                      : QStringList{"Confirm Save As"};
        QCOMPARE(prompts_.Captions(), asked);
        // The content stays "keep" only when the answer was no.
        QCOMPARE(readBytes(path("old.csv")) == "keep", !replaced);
    }

    void aFailedExportIsReported() {
        // The folder does not exist, so writing the file fails.
        chooser_.saves.push_back({path("missing-folder/x.csv"), {}});
        grid_->ExportResults();
        // The failure alone: a file not written is never told as exported.
        QCOMPARE(prompts_.Captions(), QStringList{"Export Results"});
        // The failure is shown with the error icon.
        QCOMPARE(prompts_.asked[0].icon, DialogIcon::Error);
    }
};

FERRISK_UI_TEST(ResultsExportTest)
#include "results_export_test.moc"
