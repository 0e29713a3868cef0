// The preview below the results grid, driven as a user drives it: a real search of a fixture
// folder, a click on a row, F3 to show the preview, F4 and Shift+F4 to move between the hits.
#include "catalogues/config.h"
#include "engine/match/fuzzy_similarity.h"
#include "ui/main/frm_main.h"
#include "ui/preview/preview_pane.h"
#include "ui/results/frm_grid.h"
#include "ui/results/results_model.h"
#include "ui/ui_test_support.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

template <typename T> T* child(QWidget& window, const char* name) {
    T* w = window.findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// The marked texts of the preview, in order, and which of them is the current one.
QStringList MarkedTexts(QPlainTextEdit& text, int* current = nullptr) {
    QStringList marked;
    const QList<QTextEdit::ExtraSelection> marks = text.extraSelections();
    for (int k = 0; k < marks.size(); ++k) {
        marked << marks[k].cursor.selectedText();
        if (current != nullptr && marks[k].format.background().color() == QColor(255, 140, 0))
            *current = k;
    }
    return marked;
}

} // namespace

class ResultPreviewTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    std::filesystem::path tree_;
    ScriptedPrompts prompts_;

    /// A window shown and active whose default configuration searches the fixture folder, after
    /// a search for `mask` and `text` has ended.
    std::unique_ptr<TfrmMain> searched(const QString& mask, const QString& text,
                                       bool fuzzy = false) {
        StoreConfiguration("Folders", 1, {tree_.string()}, true);
        auto w = StartWindow(prompts_);
        if (!w)
            return w;
        w->show();
        QApplication::setActiveWindow(w.get());
        if (!QTest::qWaitForWindowActive(w.get()))
            return nullptr;
        child<QComboBox>(*w, "cbSearchWildcards")->setEditText(mask);
        child<QComboBox>(*w, "cbSearchString")->setEditText(text);
        child<QCheckBox>(*w, "chbFuzzySearch")->setChecked(fuzzy);
        QTest::mouseClick(child<QPushButton>(*w, "btnSearch"), Qt::LeftButton);
        if (!WaitForSearchEnd(*w))
            return nullptr;
        return w;
    }

    /// Clicks the grid's row of `file` (a name in the fixture folder).
    bool clickRow(TfrmMain& w, const std::string& file) {
        QTableView& grid = w.Grid()->Grid();
        const ResultsModel& model = w.Grid()->Model();
        const QString name = QString::fromStdString((tree_ / file).string());
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.CellText(r, ResultsModel::Filename) == name) {
                const QModelIndex index = model.index(r, 0);
                grid.scrollTo(index);
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                  grid.visualRect(index).center());
                return true;
            }
        return false;
    }

    /// Shows the preview with F3 and waits until the row's reading has ended.
    PreviewPane* showPreview(TfrmMain& w) {
        auto* pane = child<PreviewPane>(w, "pnlPreview");
        if (!pane->isVisible())
            QTest::keyClick(&w, Qt::Key_F3);
        if (!QTest::qWaitFor([&] { return pane->isVisible() && !pane->Loading(); }, 20000))
            return nullptr;
        return pane;
    }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        tree_ = home_->Dir().path() / "tree";
        std::filesystem::create_directories(tree_);
        prompts_ = ScriptedPrompts();
    }
    void cleanup() { home_.reset(); }

    // The hits of the exact text, whatever their case, marked; the first one current.
    void previewMarksEveryHitAndCountsThem() {
        WriteFile(tree_ / "notes.txt",
                  "First line\nthe Harbour opens at six\nharbour fees: none\nno HARBOUR here\n");
        WriteFile(tree_ / "other.txt", "nothing to see\n");
        auto w = searched("*.txt", "harbour");
        QVERIFY(w);
        QVERIFY(clickRow(*w, "notes.txt"));
        PreviewPane* pane = showPreview(*w);
        QVERIFY(pane);
        auto& text = *child<QPlainTextEdit>(*pane, "memPreview");
        QCOMPARE(child<QLabel>(*pane, "lblPreviewStatus")->text(), QString("3 hits"));
        QCOMPARE(child<QLabel>(*pane, "lblPreviewPosition")->text(), QString("Hit 1 of 3"));
        int current = -1;
        QCOMPARE(MarkedTexts(text, &current), QStringList({"Harbour", "harbour", "HARBOUR"}));
        QCOMPARE(current, 0);
        QVERIFY(text.toPlainText().startsWith("First line\nthe Harbour"));
        // F3 is remembered for the next window.
        QVERIFY(PreviewShownSetting());
    }

    // F4 and Shift+F4 (and the menu items that show them) go round the hits.
    void previewNextAndPreviousHitByKeys() {
        WriteFile(tree_ / "notes.txt", "pier one, pier two\nand pier three\n");
        auto w = searched("*.txt", "pier");
        QVERIFY(w);
        QVERIFY(clickRow(*w, "notes.txt"));
        PreviewPane* pane = showPreview(*w);
        QVERIFY(pane);
        QCOMPARE(w->findChild<QAction*>("mnuNextHit")->shortcut(), QKeySequence(Qt::Key_F4));
        QCOMPARE(w->findChild<QAction*>("mnuPreviousHit")->shortcut(),
                 QKeySequence(Qt::SHIFT | Qt::Key_F4));
        auto* position = child<QLabel>(*pane, "lblPreviewPosition");
        struct Step {
            Qt::KeyboardModifiers modifiers;
            const char* expected;
        };
        const Step steps[] = {{Qt::NoModifier, "Hit 2 of 3"},
                              {Qt::NoModifier, "Hit 3 of 3"},
                              {Qt::NoModifier, "Hit 1 of 3"},
                              {Qt::ShiftModifier, "Hit 3 of 3"},
                              {Qt::ShiftModifier, "Hit 2 of 3"}};
        auto& text = *child<QPlainTextEdit>(*pane, "memPreview");
        for (const Step& step : steps) {
            QTest::keyClick(w.get(), Qt::Key_F4, step.modifiers);
            QCOMPARE(position->text(), QString(step.expected));
            int current = -1;
            MarkedTexts(text, &current);
            QCOMPARE(current + 1, QString(step.expected).mid(4, 1).toInt());
            QCOMPARE(text.textCursor().position(),
                     text.extraSelections()[current].cursor.selectionStart());
        }
        // The buttons do the same.
        QTest::mouseClick(child<QWidget>(*pane, "btnNextHit"), Qt::LeftButton);
        QCOMPARE(position->text(), QString("Hit 3 of 3"));
    }

    // A fuzzy search marks the words its rating counts: each search word's best match, and with
    // a minimum similarity every word that reaches it.
    void previewOfAFuzzySearchMarksSimilarWords_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("best matches") << 0 << QStringList({"colour", "harbor"});
        QTest::newRow("minimum 70") << 70 << QStringList();
    }
    void previewOfAFuzzySearchMarksSimilarWords() {
        QFETCH(int, minimum);
        QFETCH(QStringList, expected);
        const std::string text = "The colour of the harbor, the color, a collar and a dog.\n";
        WriteFile(tree_ / "notes.txt", text);
        auto w = searched("*.txt", "colour harbour", true);
        QVERIFY(w);
        w->Config()->MINSIMILARITY = minimum;
        QVERIFY(clickRow(*w, "notes.txt"));
        PreviewPane* pane = showPreview(*w);
        QVERIFY(pane);
        const QStringList marked = MarkedTexts(*child<QPlainTextEdit>(*pane, "memPreview"));
        if (minimum == 0) {
            QCOMPARE(marked, expected);
            return;
        }
        // Every word of the text that reaches the minimum for a search word, by the engine's
        // own similarity, and no other.
        QStringList reaching;
        for (const std::string& word : SplitWords(text))
            if (std::max(WordSimilarity("colour", word), WordSimilarity("harbour", word)) >=
                minimum)
                reaching << QString::fromStdString(word);
        QCOMPARE(marked, reaching);
        QVERIFY(marked.contains("color") && !marked.contains("dog"));
    }

    // A document is read through the document helpers: its text, not its bytes, is shown.
    void previewOfADocumentShowsItsText() {
        std::filesystem::copy_file(std::filesystem::path(FERRISK_FIXTURES_DIR) / "documents" /
                                       "report.docx",
                                   tree_ / "report.docx");
        auto w = searched("*.docx", "");
        QVERIFY(w);
        child<QComboBox>(*w, "cbSearchString")->setEditText("quokka census");
        QVERIFY(clickRow(*w, "report.docx"));
        PreviewPane* pane = showPreview(*w);
        QVERIFY(pane);
        auto& text = *child<QPlainTextEdit>(*pane, "memPreview");
        QVERIFY2(text.toPlainText().contains("Quarterly report of the harbour office"),
                 qPrintable(text.toPlainText() + child<QLabel>(*pane, "lblPreviewStatus")->text()));
        QVERIFY(!text.toPlainText().contains("word/document.xml"));
        QCOMPARE(child<QLabel>(*pane, "lblPreviewStatus")->text(), QString("1 hit"));
        QCOMPARE(MarkedTexts(text), QStringList({"quokka census"}));
    }

    // Without a search text the preview shows the file's first lines and says why.
    void previewOfANamesOnlySearchShowsTheFirstLines() {
        std::string lines;
        for (int k = 1; k <= 5000; ++k)
            lines += "line " + std::to_string(k) + "\n";
        WriteFile(tree_ / "list.txt", lines);
        auto w = searched("*.txt", "");
        QVERIFY(w);
        QVERIFY(clickRow(*w, "list.txt"));
        PreviewPane* pane = showPreview(*w);
        QVERIFY(pane);
        auto& text = *child<QPlainTextEdit>(*pane, "memPreview");
        QVERIFY(text.toPlainText().startsWith("line 1\nline 2\n"));
        QVERIFY(text.extraSelections().isEmpty());
        QCOMPARE(child<QLabel>(*pane, "lblPreviewStatus")->text(),
                 QString("The search had no text to find: the file's first lines are shown."));
        QVERIFY(!child<QWidget>(*pane, "btnNextHit")->isEnabled());
    }

    // A new row cancels the reading of the last one: nothing of the big file arrives after the
    // small one is shown.
    void previewSelectionChangeCancelsTheLastFile() {
        {
            std::ofstream big(tree_ / "big.txt", std::ios::binary);
            const std::string block(1024 * 1024, 'x');
            for (int k = 0; k < 60; ++k)
                big << block << '\n';
            big << "needle at the end\n";
        }
        WriteFile(tree_ / "small.txt", "a needle and a needle\n");
        auto w = searched("*.txt", "needle");
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_F3);
        auto* pane = child<PreviewPane>(*w, "pnlPreview");
        QVERIFY(pane->isVisible());
        QSignalSpy shown(pane, &PreviewPane::windowShown);
        QVERIFY(clickRow(*w, "big.txt"));
        QVERIFY(pane->Loading());
        QVERIFY(clickRow(*w, "small.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(!pane->Loading(), 20000);
        // Every job has ended; what the big file's job read must not have replaced the text.
        QTRY_VERIFY_WITH_TIMEOUT(pane->Idle(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(pane->ResultName(), QString::fromStdString((tree_ / "small.txt").string()));
        QCOMPARE(child<QPlainTextEdit>(*pane, "memPreview")->toPlainText(),
                 QString("a needle and a needle\n"));
        QCOMPARE(child<QLabel>(*pane, "lblPreviewStatus")->text(), QString("2 hits"));
        QCOMPARE(shown.count(), 1);
    }

    // A file of 100 MB: the window around the first hit is shown, never the whole file, and F4
    // reads the window of a hit far into it.
    void previewOfAHundredMegabyteFileShowsAWindow() {
        const std::int64_t size = 100LL * 1024 * 1024;
        {
            std::ofstream big(tree_ / "huge.log", std::ios::binary);
            std::string line = "ordinary log line without anything of note in it\n";
            std::string block;
            while (block.size() < 1024 * 1024)
                block += line;
            big << "start: the beacon is lit\n";
            std::int64_t written = 25;
            while (written < size - 64) {
                big << block;
                written += static_cast<std::int64_t>(block.size());
            }
            big << "end: the beacon is out\n";
        }
        auto w = searched("*.log", "beacon");
        QVERIFY(w);
        QTest::keyClick(w.get(), Qt::Key_F3);
        auto* pane = child<PreviewPane>(*w, "pnlPreview");
        QSignalSpy shown(pane, &PreviewPane::windowShown);
        QVERIFY(clickRow(*w, "huge.log"));
        QVERIFY(shown.wait(20000));
        auto& text = *child<QPlainTextEdit>(*pane, "memPreview");
        QVERIFY(text.toPlainText().startsWith("start: the beacon is lit\n"));
        QVERIFY(text.document()->characterCount() <= PreviewJob::kWindowSize + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->Loading(), 60000);
        QCOMPARE(child<QLabel>(*pane, "lblPreviewStatus")->text(), QString("2 hits"));
        QTest::keyClick(w.get(), Qt::Key_F4);
        QVERIFY(shown.wait(20000));
        QVERIFY(pane->WindowStart() > size - PreviewJob::kWindowSize);
        QVERIFY(text.toPlainText().endsWith("end: the beacon is out\n"));
        QCOMPARE(child<QLabel>(*pane, "lblPreviewPosition")->text(), QString("Hit 2 of 2"));
        QVERIFY(text.document()->characterCount() <= PreviewJob::kWindowSize + 1);
    }
};

FERRISK_UI_TEST(ResultPreviewTest)
#include "result_preview_test.moc"
