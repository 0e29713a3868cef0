// WindowPlacement: the main window's position, size and state, kept per screen resolution in
// $XDG_CONFIG_HOME/Ferrisk/Settings.ini, section "MainForm_Positions", keys such as
// "MainForm1280x1024Left".
#pragma once

#include <QString>

class QWidget;

namespace ferrisk {

class WindowPlacement {
public:
    /// Path of Settings.ini as the environment says now.
    static QString FilePath();
    /// Key prefix for a screen size: "MainForm" + width + "x" + height.
    static QString KeyPrefix(int screenWidth, int screenHeight);

    /// Applies the stored size, then position, then state for the window's screen; a missing key
    /// leaves the current value.
    static void Restore(QWidget& window);
    /// Stores the window's normal placement (left, top, width, height, unless the window has none)
    /// and its state (0 normal, 1 minimised, 2 maximised).
    static void Save(const QWidget& window);
};

} // namespace ferrisk
