// The main window's start-up: the command line, the default configuration, the history files and
// the state of the search panel afterwards.
#include "catalogues/config.h"
#include "ui/main/frm_main.h"
#include "ui/main/tray_icon.h"
#include "ui/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ferrisk;
using namespace ferrisk::test;

namespace {

// A missing widget stops the whole run through qFatal with its name, instead of dereferencing null
// further down.
template <typename T> T* child(QWidget& window, const char* name) {
    T* w = window.findChild<T*>(name);
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Data rows keep the arguments in one string separated by '|'. "/fu|/s|hello" gives {"/fu", "/s",
// "hello"}, and empty pieces are dropped.
std::vector<std::string> split(const QString& line) {
    std::vector<std::string> arguments;
    for (const QString& a : line.split('|', Qt::SkipEmptyParts))
        arguments.push_back(a.toStdString());
    return arguments;
}

} // namespace

class MainWindowStartupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;

private slots:
    // Every slot gets its own home folder, so configurations, history files and tables never carry
    // over between slots.
    void init() { home_ = std::make_unique<UiTestHome>(); }
    void cleanup() { home_.reset(); }

    // With no arguments and no stored data, the panel shows the built-in defaults and no question
    // is asked.
    void withoutArgumentsOrHistory() {
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        QCOMPARE(window->windowTitle(),
                 QString("Kelvane Ferrisk - Searching Network For Any Files"));
        QCOMPARE(child<QComboBox>(*window, "cbSearchWildcards")->currentText(), QString("*.*"));
        QCOMPARE(child<QComboBox>(*window, "cbSearchString")->currentText(), QString());
        QVERIFY(child<QCheckBox>(*window, "chbWildcardInclusive")->isChecked());
        QVERIFY(child<QCheckBox>(*window, "chbSearchStringInclusive")->isChecked());
        QVERIFY(!child<QCheckBox>(*window, "chbFuzzySearch")->isChecked());
        QCOMPARE(child<QPushButton>(*window, "btnSearch")->text(), QString("Start Search"));
        // With no wildcards history file, the mask list holds these five built-in entries, and the
        // first is what the combo box shows.
        QCOMPARE(window->MaskHistory().Entries(),
                 QStringList({"*.*", "*.mp3;*.avi;*.mov", "*.txt;*.ini", "*.doc;*.xls", "*.vbs"}));
        // An empty configuration store: the schedule timer runs and the window is shown.
        QVERIFY(window->ScheduleTimer()->isActive());
        QVERIFY(!window->StartHidden());
        QVERIFY(prompts.asked.empty());
    }

    // Switches are read without regard to case. /SE makes the text exclusive, which leaves fuzzy
    // search unchecked and disabled even when /FU follows. A value after /s becomes the search
    // text, /S with nothing after it leaves the text empty, and /we makes the masks exclusive.
    void switchesSetThePanel_data() {
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("masksInclusive");
        QTest::addColumn<bool>("textInclusive");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("fuzzyEnabled");
        QTest::newRow("exclusive text turns fuzzy off") << "/SE|/FU"
                                                        << "" << true << false << false << false;
        QTest::newRow("fuzzy") << "/fu|/s|hello"
                               << "hello" << true << true << true << true;
        QTest::newRow("text switch last") << "/S"
                                          << "" << true << true << false << true;
        QTest::newRow("exclusive masks") << "/we"
                                         << "" << false << true << false << true;
    }
    void switchesSetThePanel() {
        QFETCH(QString, arguments);
        QFETCH(QString, text);
        QFETCH(bool, masksInclusive);
        QFETCH(bool, textInclusive);
        QFETCH(bool, fuzzy);
        QFETCH(bool, fuzzyEnabled);
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts, split(arguments));
        QVERIFY(window);
        QCOMPARE(child<QComboBox>(*window, "cbSearchString")->currentText(), text);
        auto* masks = child<QCheckBox>(*window, "chbWildcardInclusive");
        QCOMPARE(masks->isChecked(), masksInclusive);
        // The check box label follows its state: "Inclusive" when checked, "Exclusive" when not.
        QCOMPARE(masks->text(), QString(masksInclusive ? "Inclusive" : "Exclusive"));
        auto* texts = child<QCheckBox>(*window, "chbSearchStringInclusive");
        QCOMPARE(texts->isChecked(), textInclusive);
        QCOMPARE(texts->text(), QString(textInclusive ? "Inclusive" : "Exclusive"));
        QCOMPARE(child<QCheckBox>(*window, "chbFuzzySearch")->isChecked(), fuzzy);
        QCOMPARE(child<QCheckBox>(*window, "chbFuzzySearch")->isEnabled(), fuzzyEnabled);
        // The mask field shows the first history entry after start-up, whatever /W said.
        QCOMPARE(child<QComboBox>(*window, "cbSearchWildcards")->currentText(), QString("*.*"));
    }

    // The tree holds one .doc file of three bytes, so the search started by /START reports one
    // file of size 3.
    void startSwitchSearchesWithTheGivenMask() {
        MakeSmallTree(home_->Dir(), "tree");
        // The `true` makes "Folders" the default, so the window starts with the tree as its only
        // place to search and no question about the whole network is asked.
        StoreConfiguration("Folders", 1, {(home_->Dir().path() / "tree").string()}, true);
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts, {"/W", "*.doc", "/START"});
        QVERIFY(window);
        QVERIFY(window->SearchRunning());
        QVERIFY(WaitForSearchEnd(*window));
        QCOMPARE(window->StatusText(0), QString("Found: 1 files, total size: 3"));
        QVERIFY(window->MaskHistory().Contains("*.doc"));
        // The mask given by /W is added to the end of the history, while the combo box still shows
        // the first entry, "*.*".
        QCOMPARE(window->MaskHistory().Entries().last(), QString("*.doc"));
        QCOMPARE(child<QComboBox>(*window, "cbSearchWildcards")->currentText(), QString("*.*"));
        QVERIFY(prompts.asked.empty());
    }

    // "Daily" is the default configuration. /C chooses another one by name for this start only,
    // and a plain start afterwards still gets the default.
    void namedConfigurationWinsOverTheDefault() {
        StoreConfiguration("Nightly", 1, {"/nightly"}, false);
        StoreConfiguration("Daily", 1, {"/daily"}, true);
        ScriptedPrompts prompts;
        // All three windows share one `prompts` object. None of these starts asks anything, so the
        // shared record stays empty.
        auto window = StartWindow(prompts, {"/C", "Nightly"});
        QVERIFY(window);
        QCOMPARE(window->Config()->NAME, std::string("Nightly"));

        auto plain = StartWindow(prompts);
        QCOMPARE(plain->Config()->NAME, std::string("Daily"));
        // A name that matches no configuration is ignored.
        auto unknown = StartWindow(prompts, {"/c", "Weekly"});
        QCOMPARE(unknown->Config()->NAME, std::string("Daily"));
        // The stored SCHEDULER flag (off) decides the schedule timer.
        QVERIFY(!plain->ScheduleTimer()->isActive());
    }

    void startAskesTheSharesOnlyQuestion() {
        // The default configuration searches the entire network: /START asks first, and No
        // leaves the window idle.
        ScriptedPrompts prompts;
        // Index 1 answers No, so no search starts.
        prompts.yesNo = {1};
        auto window = StartWindow(prompts, {"/START"});
        QVERIFY(window);
        QCOMPARE(prompts.Captions(), QStringList({"Search Shares Only"}));
        // The question is sized for 13 lines and carries the confirmation icon.
        QCOMPARE(prompts.asked[0].lines, 13);
        QCOMPARE(prompts.asked[0].icon, DialogIcon::Confirmation);
        QVERIFY(!window->SearchRunning());
    }

    // One history file uses "\r\n" line ends and the other "\n". Both are read into the same plain
    // entries, and they replace the built-in lists instead of being added to them.
    void historyFilesReplaceTheLists() {
        QFile masks(home_->DataFolder() + "/wildcards.txt");
        QVERIFY(masks.open(QIODevice::WriteOnly));
        masks.write("*.pdf\r\n*.odt\r\n");
        masks.close();
        QFile texts(home_->DataFolder() + "/sh_strings.txt");
        QVERIFY(texts.open(QIODevice::WriteOnly));
        texts.write("invoice\nreport\n");
        texts.close();
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QCOMPARE(window->MaskHistory().Entries(), QStringList({"*.pdf", "*.odt"}));
        QCOMPARE(window->TextHistory().Entries(), QStringList({"invoice", "report"}));
        // The mask combo box shows the first loaded entry, and the text combo box holds exactly
        // the two loaded lines.
        QCOMPARE(child<QComboBox>(*window, "cbSearchWildcards")->currentText(), QString("*.pdf"));
        QCOMPARE(child<QComboBox>(*window, "cbSearchString")->count(), 2);
    }

    // Start-up removes the files lying directly in the FTP temporary folder, but a subfolder and
    // the file inside it are left in place.
    void ftpTempFilesAreRemovedFoldersKept() {
        // The path is relative to the test home folder; the checks below build the full path from
        // it.
        const std::string temp = "data/Ferrisk/FTPTEMP";
        home_->Dir().write(temp + "/old.bin", "x");
        home_->Dir().write(temp + "/keep/inner.bin", "y");
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(!QFile::exists(
            QString::fromStdString((home_->Dir().path() / temp / "old.bin").string())));
        QVERIFY(QFile::exists(
            QString::fromStdString((home_->Dir().path() / temp / "keep/inner.bin").string())));
    }

    // A configuration saved with MINIMIZED set, and made the only one in the store, makes the
    // window start hidden. ShowAsStarted then hides the window when a tray icon exists, and
    // otherwise shows it minimized.
    void minimizedWithoutTrayIsNeverHidden() {
        TConfig config(ConfigRole::Main);
        config.NAME = "Hidden";
        config.MINIMIZED = true;
        // AppendCurrent adds the record and SaveFile writes the store, so the next window reads
        // it.
        config.AppendCurrent();
        config.SaveFile();
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window->StartHidden());
        window->ShowAsStarted();
        if (TrayIcon::Available())
            QVERIFY(!window->isVisible());
        else
            QVERIFY(window->isVisible() && window->isMinimized());
    }

    // A table file that cannot be read is moved aside and its list starts empty; the window says
    // so once, naming the file and where it went.
    void unreadableTableIsReportedOnce_data() {
        // One row per table file that start-up reads; each row damages only that file.
        QTest::addColumn<QString>("file");
        for (const char* file : {"config.tbl", "filters.tbl", "netpath.tbl", "ftpservers.tbl",
                                 "tasks.tbl", "networktable.tbl"})
            QTest::newRow(file) << file;
    }
    // The damaged file is renamed with a ".unreadable-" suffix, so exactly one such file exists
    // and the original name is gone. The single warning names the original path and the new one,
    // and names the new one exactly once.
    void unreadableTableIsReportedOnce() {
        QFETCH(QString, file);
        const QString database = home_->DataFolder() + "/Database";
        writeDamaged(database + "/" + file);
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        QCOMPARE(prompts.Captions(), QStringList{"Damaged Table File"});
        const QStringList moved = QDir(database).entryList({file + ".unreadable-*"}, QDir::Files);
        QCOMPARE(moved.size(), 1);
        QVERIFY(!QFile::exists(database + "/" + file));
        const QString text = prompts.asked[0].text;
        QVERIFY2(text.contains(database + "/" + file), qPrintable(text));
        QVERIFY2(text.contains(database + "/" + moved[0]), qPrintable(text));
        // Each thing is said once: where the file went is named once.
        QVERIFY2(text.count(database + "/" + moved[0]) == 1, qPrintable(text));
        QCOMPARE(prompts.asked[0].icon, DialogIcon::Warning);
        // The first window is destroyed before the second start, so the second reads the store as
        // the first left it.
        window.reset();

        // The next start finds no file and says nothing.
        ScriptedPrompts again;
        // The damaged file has been moved aside and start-up recreates nothing that is reported,
        // so the second start asks nothing.
        QVERIFY(StartWindow(again));
        QVERIFY(again.asked.empty());
    }

    // Two damaged tables in one start give a single "Damaged Table File" message that names both
    // paths.
    void twoUnreadableTablesShareOneMessage() {
        const QString database = home_->DataFolder() + "/Database";
        writeDamaged(database + "/config.tbl");
        writeDamaged(database + "/tasks.tbl");
        ScriptedPrompts prompts;
        auto window = StartWindow(prompts);
        QVERIFY(window);
        QCOMPARE(prompts.Captions(), QStringList{"Damaged Table File"});
        QVERIFY(prompts.asked[0].text.contains(database + "/config.tbl"));
        QVERIFY(prompts.asked[0].text.contains(database + "/tasks.tbl"));
    }

private:
    // Writes a text line followed by a few control bytes, which no table reader accepts. A failed
    // QVERIFY here returns only from this helper, and the caller's own checks still run.
    static void writeDamaged(const QString& path) {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("this is not a table\r\n\x01\x02\x03");
    }
};

FERRISK_UI_TEST(MainWindowStartupTest)
#include "main_window_startup_test.moc"
