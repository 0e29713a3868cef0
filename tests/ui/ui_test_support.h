// Helpers of the desktop tests: registration of the QtTest classes, a private data and
// configuration folder per test, scripted answers to the window's questions, and fixture trees.
#pragma once

#include "support/test_support.h"
#include "ui/main/user_prompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <string>

class QMimeData;
class QTableView;

namespace ferrisk::test {

using UiTestFactory = std::function<std::unique_ptr<QObject>()>;

/// Registers a test class under the name of its source file ("format_size_text_test").
int RegisterUiTest(const char* sourceFile, UiTestFactory factory);
/// Runs the class registered as `name`, or every class when `name` is empty; returns the number
/// of failed classes (or 1 for an unknown name).
int RunUiTests(const QString& name, const QStringList& qtestArguments);

/// Registers a QtTest class of this file with ui_tests.
#define FERRISK_UI_TEST(Class)                                                                     \
    static const int ferriskUiTest_##Class = ::ferrisk::test::RegisterUiTest(                      \
        __FILE__, [] { return std::unique_ptr<QObject>(new Class); });

/// A fresh $XDG_DATA_HOME and $XDG_CONFIG_HOME for one test, with the data folder prepared; the
/// old values come back when it ends.
class UiTestHome {
public:
    UiTestHome();
    ~UiTestHome();
    const TempDir& Dir() const { return dir_; }
    /// DataRoot/Ferrisk.
    QString DataFolder() const;
    /// $XDG_CONFIG_HOME/Ferrisk.
    QString ConfigFolder() const;

private:
    TempDir dir_;
    std::unique_ptr<ScopedEnv> data_;
    std::unique_ptr<ScopedEnv> config_;
};

/// Answers the window's questions from queues and records what was asked. An empty queue answers
/// No (AskYesNo) or Cancel (AskWarning).
class ScriptedPrompts : public UserPrompts {
public:
    struct Asked {
        QString kind; ///< "question", "message" or "warning"
        QString text;
        QString caption;
        int lines = 0;
        DialogIcon icon = DialogIcon::Information;
    };

    std::deque<int> yesNo;
    std::deque<Choice> warnings;
    std::vector<Asked> asked;

    int AskYesNo(const QString& text, const QString& caption, bool remember, int lines,
                 DialogIcon icon) override;
    void ShowMessage(const QString& text, const QString& caption, bool remember, int lines,
                     DialogIcon icon) override;
    Choice AskWarning(const QString& text) override;

    /// Captions of everything asked, in order.
    QStringList Captions() const;
};

/// Reads a text file whole.
QString ReadText(const QString& path);

} // namespace ferrisk::test

namespace ferrisk {
class TfrmMain;
}

namespace ferrisk::test {

/// Stores a search configuration in config.tbl: SEARCHOPTION `option`, the computers or folders
/// `list`, FTP off and the local drives searched when `localDrives`; `isDefault` marks it
/// LOADPREDCONFIG. Returns its ID.
int StoreConfiguration(const std::string& name, int option, const std::vector<std::string>& list,
                       bool isDefault, bool localDrives = false);

/// A main window answered by `prompts`, with `arguments` as its command line, started up, with no
/// network walk; null when start-up failed.
std::unique_ptr<TfrmMain> StartWindow(ScriptedPrompts& prompts,
                                      const std::vector<std::string>& arguments = {});

/// Waits (running the event loop) until the window's running search has ended; false after a
/// generous deadline.
bool WaitForSearchEnd(TfrmMain& window);

/// Why a test against the test Samba server cannot run here (no smbd, not root, or no
/// ferrisk-smb beside ui_tests); empty when it can.
std::string ShareTestSkipReason();

/// A small fixture tree: a.txt (5 bytes), b.txt (7), c.doc (3), sub/d.txt (11).
void MakeSmallTree(const TempDir& dir, const std::string& folder);

/// What a drag started from `view` with the rows `rows` selected carries: the view hands its
/// model the selected cells that the model lets be dragged, as QAbstractItemView::startDrag
/// does. Null when the model makes no data of them.
std::unique_ptr<QMimeData> DragDataOf(QTableView& view, const QList<int>& rows);

} // namespace ferrisk::test
