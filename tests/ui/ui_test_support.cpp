// Helpers of the desktop tests.
#include "ui/ui_test_support.h"

#include "catalogues/data_folder.h"
#include "network/samba_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <map>

namespace ferrisk::test {
namespace {

// A function-local static is built on first use, so RegisterUiTest can run from static
// initialisers in any translation unit, whatever the order. The ordered map makes RunUiTests go
// through the classes alphabetically by name.
std::map<QString, UiTestFactory>& registry() {
    static std::map<QString, UiTestFactory> tests;
    return tests;
}

} // namespace

int RegisterUiTest(const char* sourceFile, UiTestFactory factory) {
    // completeBaseName drops the folder and the last extension, so
    // ".../tray_and_placement_test.cpp" becomes "tray_and_placement_test". A second registration
    // under the same name replaces the first. The int result lets the macro initialise a static.
    registry()[QFileInfo(QString::fromUtf8(sourceFile)).completeBaseName()] = std::move(factory);
    return 0;
}

// Each class object is built fresh and destroyed after its qExec run. Any nonzero qExec result
// counts as one failed class.
int RunUiTests(const QString& name, const QStringList& qtestArguments) {
    int failed = 0;
    bool found = false;
    for (const auto& [testName, factory] : registry()) {
        if (!name.isEmpty() && testName != name)
            continue;
        found = true;
        std::unique_ptr<QObject> test = factory();
        if (QTest::qExec(test.get(), qtestArguments) != 0)
            ++failed;
    }
    // A name that matches nothing gives 1, and so does an empty name with an empty registry.
    return found ? failed : 1;
}

// Both variables are set before DataFolder::Ensure runs, so the folder it prepares lies inside the
// temporary directory.
UiTestHome::UiTestHome() {
    data_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", (dir_.path() / "data").string());
    config_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir_.path() / "config").string());
    DataFolder::Ensure();
}

// The environment goes back in the reverse order it was set, then Ensure runs again for the
// restored locations. dir_ is the first member, so it is destroyed last, after the variables no
// longer point into it.
UiTestHome::~UiTestHome() {
    config_.reset();
    data_.reset();
    DataFolder::Ensure();
}

QString UiTestHome::DataFolder() const {
    return QString::fromStdString(DataFolderPath());
}

// Built from dir_ and not read from the environment, so the value does not depend on the variable
// being set at the time of the call.
QString UiTestHome::ConfigFolder() const {
    return QString::fromStdString((dir_.path() / "config" / "Ferrisk").string());
}

// Every call is recorded before it is answered. Answers come from the front of yesNo, and an empty
// queue returns 1. The remember flag is ignored.
int ScriptedPrompts::AskYesNo(const QString& text, const QString& caption, bool, int lines,
                              DialogIcon icon) {
    asked.push_back({"question", text, caption, lines, icon});
    if (yesNo.empty())
        return 1;
    const int answer = yesNo.front();
    yesNo.pop_front();
    return answer;
}

void ScriptedPrompts::ShowMessage(const QString& text, const QString& caption, bool, int lines,
                                  DialogIcon icon) {
    asked.push_back({"message", text, caption, lines, icon});
}

UserPrompts::Choice ScriptedPrompts::AskWarning(const QString& text) {
    asked.push_back({"warning", text, "Warning", 0, DialogIcon::Warning});
    if (warnings.empty())
        return Choice::Cancel;
    const Choice answer = warnings.front();
    warnings.pop_front();
    return answer;
}

// The captions of questions, messages and warnings together, in the order they were asked.
QStringList ScriptedPrompts::Captions() const {
    QStringList captions;
    for (const auto& a : asked)
        captions << a.caption;
    return captions;
}

// A missing or unreadable file gives an empty string, the same as an empty file.
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace ferrisk::test

#include "catalogues/config.h"
#include "ui/main/frm_main.h"

#include <QSignalSpy>

namespace ferrisk::test {

// AppendCurrent stores the filled-in values and returns the new row's ID. A default row is then
// marked with MarkDefault. Any other row is loaded by that ID, has LOADPREDCONFIG cleared and is
// rewritten before SaveFile writes config.tbl.
int StoreConfiguration(const std::string& name, int option, const std::vector<std::string>& list,
                       bool isDefault, bool localDrives) {
    TConfig config(ConfigRole::Main);
    config.NAME = name;
    config.SEARCHOPTION = option;
    config.ListComputers = list;
    config.SEARCHONLOCAL = localDrives;
    config.SEARCHONFTP = false;
    config.SCHEDULER = false;
    config.LOADPREDCONFIG = isDefault;
    const int id = config.AppendCurrent();
    if (isDefault)
        config.MarkDefault(id);
    else {
        config.LoadById(id);
        config.LOADPREDCONFIG = false;
        config.UpdateRow(id);
    }
    config.SaveFile();
    return id;
}

// The command line joins "ferrisk" and the arguments with spaces, so {"-a", "b"} gives "ferrisk -a
// b". When Startup fails, the window is destroyed here.
std::unique_ptr<TfrmMain> StartWindow(ScriptedPrompts& prompts,
                                      const std::vector<std::string>& arguments) {
    MainWindowSetup setup;
    setup.arguments = arguments;
    setup.commandLine = "ferrisk";
    for (const auto& a : arguments)
        setup.commandLine += " " + a;
    setup.prompts = &prompts;
    setup.walkNetworkWhenEmpty = false;
    auto window = std::make_unique<TfrmMain>(std::move(setup));
    if (!window->Startup())
        return nullptr;
    return window;
}

// The early return covers a search that has already ended, whose signal the spy could no longer
// see. Otherwise the event loop runs for up to 60000 ms.
bool WaitForSearchEnd(TfrmMain& window) {
    if (!window.SearchRunning())
        return true;
    QSignalSpy finished(&window, &TfrmMain::searchFinished);
    return finished.wait(60000);
}

void MakeSmallTree(const TempDir& dir, const std::string& folder) {
    dir.write(folder + "/a.txt", "aaaaa");
    dir.write(folder + "/b.txt", "bbbbbbb");
    dir.write(folder + "/c.doc", "ccc");
    dir.write(folder + "/sub/d.txt", "ddddddddddd");
}

// The Samba reason is checked first; then the ferrisk-smb helper must be an executable file in the
// same folder as the test binary.
std::string ShareTestSkipReason() {
    if (std::string why = SambaSkipReason(); !why.empty())
        return why;
    if (!QFileInfo(QCoreApplication::applicationDirPath() + "/ferrisk-smb").isExecutable())
        return "ferrisk-smb is not built beside ui_tests";
    return {};
}

} // namespace ferrisk::test

#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>

namespace ferrisk::test {

// The old selection is cleared first, so only the listed rows count. The Rows flag selects every
// column of each row, so selectedIndexes returns all of their cells before the drag-enabled
// filter. The unique_ptr takes ownership of whatever mimeData returns, including null.
std::unique_ptr<QMimeData> DragDataOf(QTableView& view, const QList<int>& rows) {
    const QAbstractItemModel* model = view.model();
    view.clearSelection();
    for (const int row : rows)
        view.selectionModel()->select(model->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QModelIndexList draggable;
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
        if (model->flags(index) & Qt::ItemIsDragEnabled)
            draggable << index;
    return std::unique_ptr<QMimeData>(model->mimeData(draggable));
}

} // namespace ferrisk::test
