// WindowPlacement: saving and restoring the main window's placement.
#include "ui/main/window_placement.h"

#include "ui/common/dialog_state_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace ferrisk {
namespace {

constexpr const char* kSection = "MainForm_Positions";

// A window that has no screen yet uses the primary screen; with no screen at all the size is 0 by
// 0, which gives keys such as "MainForm0x0Width".
QSize screenSize(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(0, 0);
}

} // namespace

QString WindowPlacement::FilePath() {
    return ConfigFolderPath() + "/Settings.ini";
}

QString WindowPlacement::KeyPrefix(int screenWidth, int screenHeight) {
    return QString("MainForm%1x%2").arg(screenWidth).arg(screenHeight);
}

void WindowPlacement::Restore(QWidget& window) {
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(kSection);
    const QSize screen = screenSize(window);
    const QString prefix = KeyPrefix(screen.width(), screen.height());
    // Only a stored value that parses as an integer overwrites `value`; a missing or non-numeric
    // key leaves the current one.
    auto read = [&](const char* suffix, int& value) {
        bool ok = false;
        const int n = settings.value(prefix + suffix).toInt(&ok);
        if (ok)
            value = n;
        return ok;
    };
    QRect g = window.geometry();
    int width = g.width(), height = g.height(), left = g.x(), top = g.y();
    // The non-short-circuit "|" makes both keys be read: with "||", a stored Width would keep the
    // stored Height from being read.
    if (read("Width", width) | read("Height", height))
        window.resize(std::max(width, 100), std::max(height, 100));
    if (read("Left", left) | read("Top", top))
        window.move(left, top);
    int state = -1;
    // Size and position are applied before the state, so maximising leaves them as the normal
    // placement; a state of 0 or an unknown value changes nothing.
    if (read("State", state)) {
        if (state == 2)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        else if (state == 1)
            window.setWindowState(window.windowState() | Qt::WindowMinimized);
    }
}

void WindowPlacement::Save(const QWidget& window) {
    // The folder is made first so that QSettings can write the file.
    MakeConfigFolder();
    QSettings settings(FilePath(), QSettings::IniFormat);
    settings.beginGroup(kSection);
    const QSize screen = screenSize(window);
    const QString prefix = KeyPrefix(screen.width(), screen.height());
    // A maximised or minimised window saves the size it returns to, not the size of its maximised
    // or minimised form.
    const QRect normal =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    // An invalid rectangle writes no placement keys; the state is saved all the same.
    if (normal.isValid()) {
        // Left and Top are those of the frame, as move() takes them when restoring.
        const QPoint frameOffset = window.geometry().topLeft() - window.frameGeometry().topLeft();
        settings.setValue(prefix + "Left", normal.x() - frameOffset.x());
        settings.setValue(prefix + "Top", normal.y() - frameOffset.y());
        settings.setValue(prefix + "Width", normal.width());
        settings.setValue(prefix + "Height", normal.height());
    }
    const int state = window.isMinimized() ? 1 : window.isMaximized() ? 2 : 0;
    settings.setValue(prefix + "State", state);
}

} // namespace ferrisk
