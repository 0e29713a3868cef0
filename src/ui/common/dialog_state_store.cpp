// DialogStateStore: dialog answers in an INI file through QSettings.
#include "ui/common/dialog_state_store.h"

#include "base/xdg_folders.h"

#include <QFile>
#include <QSettings>

namespace ferrisk {
namespace {

// Every remembered answer is a key in this one group, which is why Reset can forget them all by
// removing it.
constexpr const char* kGroup = "Dialogs";

} // namespace

// Empty when XdgConfigHome yields nothing. Every function below then reads and stores nothing.
// decodeName turns the 8-bit file-system path into a QString.
QString ConfigFolderPath() {
    const std::optional<std::string> base = XdgConfigHome();
    return base ? QFile::decodeName(QByteArray::fromStdString(*base + "/Ferrisk")) : QString();
}

void MakeConfigFolder() {
    const QString folder = ConfigFolderPath();
    if (!folder.isEmpty())
        MakePrivateFolders(QFile::encodeName(folder).toStdString());
}

QString DialogStateStore::FilePath() {
    const QString folder = ConfigFolderPath();
    return folder.isEmpty() ? QString() : folder + "/dialogs.ini";
}

// Returns -1 for no file path, a missing key, or a value that is not an integer. Since ShouldShow
// hides a dialog only for 0, all of these mean "show".
int DialogStateStore::StoredValue(const QString& caption) {
    if (FilePath().isEmpty())
        return -1;
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    const QVariant value = settings.value(caption);
    if (!value.isValid())
        return -1;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : -1;
}

bool DialogStateStore::ShouldShow(const QString& caption) {
    return StoredValue(caption) != 0;
}

void DialogStateStore::Record(const QString& caption, bool show) {
    if (FilePath().isEmpty())
        return;
    // Creates the folder (private, 0700) before QSettings writes into it; only Record creates it,
    // since reading and Reset need nothing created.
    MakeConfigFolder();
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    // QSettings writes the file when `settings` goes out of scope; a write failure is not
    // reported.
    settings.setValue(caption, show ? 1 : 0);
}

void DialogStateStore::Reset() {
    if (FilePath().isEmpty())
        return;
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.remove(kGroup);
}

} // namespace ferrisk
