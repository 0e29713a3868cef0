// The desktop's dark or light colours. A platform theme that gives the application a palette of
// its own (KDE, qt6ct) is followed as it is; otherwise Qt's default palette is light, and when the
// desktop asks for dark colours through GTK_THEME ("Adwaita:dark", "Adwaita-dark"), the program
// draws with the Fusion style and a dark palette.
#pragma once

#include <QPalette>
#include <QString>

class QApplication;

namespace ferrisk {

/// True when `gtkTheme` (the value of GTK_THEME, "NAME" or "NAME:VARIANT") asks for dark colours:
/// the variant is "dark" or the name ends in "-dark", without regard to case.
bool AsksForDarkColours(const QString& gtkTheme);

/// True when `palette` draws light text on a dark window.
bool IsDarkPalette(const QPalette& palette);

/// Fusion's colours for a dark desktop: dark windows and fields, light text, a blue highlight,
/// and dimmed colours for disabled controls.
QPalette DarkPalette();

/// At start-up: when the environment asks for dark colours and the palette in force is light,
/// switches `app` to the Fusion style with DarkPalette. True when it did.
bool FollowDesktopColourScheme(QApplication& app);

} // namespace ferrisk
