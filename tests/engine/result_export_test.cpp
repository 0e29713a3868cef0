// Exports of result cells (CSV cells, HTML entities, UTF-8 repair, the workbook) and saved
// result sets (".srd" names, round trips, files of another kind).
#include "engine/results/result_export.h"
#include "engine/results/result_set_file.h"
#include "engine/results/results_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

using namespace ferrisk;
using ferrisk::test::TempDir;

namespace {

/// Standard output of a shell command; empty when it fails.
std::string commandOutput(const std::string& command) {
    std::string out;
    // The unique_ptr calls pclose when the function returns, so the pipe is closed on every path,
    // including the early return when popen gives null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    std::size_t n;
    // Loops until fread returns 0, at the end of the output or on a read error; each pass appends
    // only the n bytes read, so a short last chunk adds no stale bytes from the buffer.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    return out;
}

// Four rows for the HTML and workbook tests: a formula-like text, a text starting with '+', a byte
// that is not UTF-8, and a leading '-'. The Size column is marked numeric, and the workbook test
// expects "12" to become a number while "007" and the 18-digit value stay text.
ExportSheet smallSheet() {
    ExportSheet sheet;
    sheet.header = {"Filename", "Size"};
    // One flag per header column; only the second column is numeric.
    sheet.numeric = {false, true};
    sheet.rows = {{"=HYPERLINK(\"http://x\")", "12"},
                  {"+cmd|' /C calc'!A0", "007"},
                  {"bad \xFF byte", "3 KB"},
                  {"-1", "123456789012345678"}};
    return sheet;
}

} // namespace

TEST(CsvExportCell, QuotesOnlyWhatMustBeQuoted) {
    // Each case pairs a cell with its expected CSV text. The empty cell and cells holding ';',
    // ',', a double quote, CR or LF are quoted, with inner quotes doubled. A cell starting with
    // '=', '+', '-', '@' or a tab also gets an apostrophe in front. "--" and "x=1" stay bare, so a
    // leading '-' alone does not trigger the prefix.
    const std::pair<const char*, const char*> cases[] = {
        {"", "\"\""},
        {"plain name.txt", "plain name.txt"},
        {"a;b.txt", "\"a;b.txt\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a,b", "\"a,b\""}, // the list separator of many locales
        {"=1+1", "\"'=1+1\""},
        {"q,=cmd|' -C calc'!A0,.txt", "\"q,=cmd|' -C calc'!A0,.txt\""},
        {"+SUM(A1)", "\"'+SUM(A1)\""},
        {"-2+3", "\"'-2+3\""},
        {"@cmd", "\"'@cmd\""},
        {"\tx", "\"'\tx\""},
        {"x=1", "x=1"},
        {"--", "--"}, // the relevancy of a large file
        {"line\nbreak", "\"line\nbreak\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    // Called with one argument, so the cell counts as non-numeric; the last check passes true, and
    // there "-1" gets neither apostrophe nor quotes.
    for (const auto& [text, cell] : cases)
        EXPECT_EQ(CsvExportCell(text), cell) << text;
    // A number of a numeric column stays as it is.
    EXPECT_EQ(CsvExportCell("-1", true), "-1");
}

// Fields join with ';' and every line, the last included, ends in CR LF. The row {"x"} is shorter
// than the header, so it is padded with an empty cell, which the quoting rule writes as "".
TEST(CsvExportText, LinesEndInCrLfAndShortRowsArePadded) {
    ExportSheet sheet;
    sheet.header = {"A", "B"};
    sheet.rows = {{"x"}, {"1", "2"}};
    EXPECT_EQ(CsvExportText(sheet), "A;B\r\nx;\"\"\r\n1;2\r\n");
}

TEST(ExportKindOf, ExtensionWithoutCase) {
    // Only .csv, .xls, .xlsx and .html map to a kind, compared without case. .htm, a bare "csv",
    // an extension on a folder rather than the last part, and a trailing ".bak" all give None.
    const std::pair<const char*, ExportKind> cases[] = {
        {"/r/results.csv", ExportKind::Csv}, {"R.CSV", ExportKind::Csv},
        {"x.xls", ExportKind::Workbook},     {"x.XLSX", ExportKind::Workbook},
        {"x.html", ExportKind::Html},        {"x.htm", ExportKind::None},
        {"results.txt", ExportKind::None},   {"csv", ExportKind::None},
        {"/dir.csv/name", ExportKind::None}, {"x.csv.bak", ExportKind::None},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(ExportKindOf(path), kind) << path;
}

TEST(HtmlEscape, EntitiesForSpecialAndNonAsciiCharacters) {
    // The five special characters become entities, and each multibyte sequence becomes one decimal
    // numeric entity; an invalid byte and a NUL both become &#65533;, and a tab is escaped too.
    // The NUL case is built with an explicit length of 5, because a plain literal would end at the
    // NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;"},
        {"\xC3\xA9t\xC3\xA9", "&#233;t&#233;"},
        {"\xF0\x9F\x98\x80", "&#128512;"},
        {"bad\xFF", "bad&#65533;"},
        {std::string("nul\0x", 5), "nul&#65533;x"},
        {"tab\there", "tab&#9;here"},
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(HtmlEscape(text), html) << text;
}

TEST(ValidUtf8, ReplacesWhatIsNotUtf8) {
    // Each byte of a bad sequence gets its own replacement: two for the overlong form, three for
    // the surrogate, two for the cut-short pair, and four for the value above the top.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9", "\xC3\xA9"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // overlong "/"
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // cut short
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // > U+10FFFF
    };
    for (const auto& [text, repaired] : cases)
        EXPECT_EQ(ValidUtf8(text), repaired);
}

TEST(HtmlExportText, OneTableWithoutColours) {
    const std::string page = HtmlExportText(smallSheet());
    // The first and last positions of "<table" match, so the page holds exactly one table; the
    // formula text appears escaped as plain cell text.
    EXPECT_EQ(page.find("<table"), page.rfind("<table"));
    EXPECT_NE(page.find("<tr><th>Filename</th><th>Size</th></tr>"), std::string::npos);
    EXPECT_NE(page.find("<td>=HYPERLINK(&quot;http://x&quot;)</td>"), std::string::npos);
    EXPECT_EQ(page.find("color"), std::string::npos);
    EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos);
}

TEST(WriteWorkbook, CellsAreStringsOrNumbersNeverFormulas) {
    TempDir dir;
    const std::string path = (dir.path() / "book.xlsx").string();
    ASSERT_TRUE(WriteWorkbook(smallSheet(), path).ok());
    // A zip container starts with the bytes "PK", so this shows the workbook was written as one.
    EXPECT_EQ(test::readFile(path).substr(0, 2), "PK");
    // Only the finished workbook is left: no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // Without unzip the content checks are skipped rather than failed; the checks above have
    // already run.
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed to read the sheet back";
    // unzip -p writes the sheet member to standard output, read here through commandOutput; an
    // empty result means unzip or the member was not found.
    const std::string sheet = commandOutput("unzip -p '" + path + "' xl/worksheets/sheet1.xml");
    ASSERT_FALSE(sheet.empty());
    // Neither "<f>" nor "<f " appears, so no cell carries a formula element, yet the formula-like
    // text is still stored as a value.
    EXPECT_EQ(sheet.find("<f>"), std::string::npos);
    EXPECT_EQ(sheet.find("<f "), std::string::npos);
    EXPECT_NE(sheet.find("=HYPERLINK"), std::string::npos);
    EXPECT_NE(sheet.find("<v>12</v>"), std::string::npos);             // a size in bytes: a number
    EXPECT_EQ(sheet.find("<v>7</v>"), std::string::npos);              // "007" stays a text
    EXPECT_NE(sheet.find("bad \xEF\xBF\xBD byte"), std::string::npos); // valid XML text
    EXPECT_NE(sheet.find("123456789012345678"), std::string::npos);    // too long for a number
}

// An unknown extension returns ok without creating a file. A path under missing folders fails for
// each of the three kinds, and the folder stays empty afterwards, so a failed export leaves no
// partial file.
TEST(ExportSheetToFile, OtherExtensionsWriteNothingAndFailuresLeaveNothing) {
    TempDir dir;
    EXPECT_TRUE(ExportSheetToFile(smallSheet(), (dir.path() / "results.txt").string()).ok());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "results.txt"));
    for (const char* name : {"no/such/x.csv", "no/such/x.xlsx", "no/such/x.html"})
        EXPECT_FALSE(ExportSheetToFile(smallSheet(), (dir.path() / name).string()).ok()) << name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              0);
}

TEST(ResultSetFile, SrdAddedOnlyWithoutAnExtension) {
    // ".srd" is added only when the last part has no extension. A dot in a folder name does not
    // count, and a name that starts with a dot counts as having none.
    const std::pair<const char*, const char*> cases[] = {
        {"/r/monday", "/r/monday.srd"},     {"/r/monday.srd", "/r/monday.srd"},
        {"/r/monday.txt", "/r/monday.txt"}, {"/r/v1.2/monday", "/r/v1.2/monday.srd"},
        {"/r/.hidden", "/r/.hidden.srd"},
    };
    for (const auto& [path, named] : cases)
        EXPECT_EQ(WithResultSetExtension(path), named) << path;
}

TEST(ResultSetFile, RoundTripAndFilesOfAnotherKind) {
    TempDir dir;
    ResultStore saved;
    // The first row has ';', quotes and '%' in its name and a size above 32 bits; the second has
    // zero size and date, so the round trip covers quoting and 64-bit sizes.
    saved.Append({"/a;\"b\" 50%.txt", 5000000000, EncodeDateTime({2026, 3, 5}, {1, 2, 3}), "AH", "", {}, {}});
    saved.Append({"ftp://h/x", 0, 0, "", "85%", {}, {}});
    const std::string path = (dir.path() / "set.srd").string();
    ASSERT_TRUE(SaveResultSet(saved, path).ok());

    ResultStore loaded;
    // This row is put in before loading; the count of exactly 2 afterwards shows that
    // LoadResultSet replaces the rows instead of appending to them.
    loaded.Append({"/replaced", 1, 0, "", "", {}, {}});
    ASSERT_TRUE(LoadResultSet(loaded, path).ok());
    ASSERT_EQ(loaded.Count(), 2);
    // Every row is compared column by column as text, up to kResultColumnCount, so every column
    // the enum counts is covered.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < kResultColumnCount; ++c)
            EXPECT_EQ(loaded.Text(r, static_cast<ResultColumn>(c)),
                      saved.Text(r, static_cast<ResultColumn>(c)))
                << r << "," << c;

    // A task table has no Filename column: the rows stay as they were.
    EXPECT_FALSE(LoadResultSet(loaded, test::fixture("tasks.tbl").string()).ok());
    EXPECT_FALSE(LoadResultSet(loaded, (dir.path() / "missing.srd").string()).ok());
    // After both failed loads the count is still 2, so a failing load leaves the earlier rows in
    // place.
    EXPECT_EQ(loaded.Count(), 2);
}
