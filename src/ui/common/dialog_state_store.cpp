// DialogStateStore: dialog answers in an INI file through QSettings.
#include "ui/common/dialog_state_store.h"

#include <QDir>
#include <QSettings>

namespace ferrisk {
namespace {

constexpr const char* kGroup = "Dialogs";

} // namespace

QString ConfigFolderPath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + "/.config";
    return base + "/Ferrisk";
}

QString DialogStateStore::FilePath() {
    return ConfigFolderPath() + "/dialogs.ini";
}

int DialogStateStore::StoredValue(const QString& caption) {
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
    QDir().mkpath(ConfigFolderPath());
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(kGroup);
    settings.setValue(caption, show ? 1 : 0);
}

void DialogStateStore::Reset() {
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.remove(kGroup);
}

} // namespace ferrisk
