// The dark palette and the rule that chooses it.
#include "ui/main/colour_scheme.h"

#include <QApplication>
#include <QColor>
#include <QStyleFactory>

namespace ferrisk {

// Worked cases: "Adwaita:dark" splits into name "Adwaita" and variant "dark", so true;
// "Adwaita-dark" has no colon and the name ends in "-dark", so true; "Adwaita" and an unset, empty
// value give false.
bool AsksForDarkColours(const QString& gtkTheme) {
    // "NAME:VARIANT": the dark variant of a theme, or a theme made dark ("Adwaita-dark").
    const QString theme = gtkTheme.trimmed();
    const int colon = theme.indexOf(':');
    const QString name = colon < 0 ? theme : theme.left(colon);
    const QString variant = colon < 0 ? QString() : theme.mid(colon + 1);
    return variant.compare(QStringLiteral("dark"), Qt::CaseInsensitive) == 0 ||
           name.endsWith(QStringLiteral("-dark"), Qt::CaseInsensitive);
}

// For DarkPalette the window (45,45,48) is less light than the text (230,230,230), so true; Qt's
// default light palette gives false.
bool IsDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

// Roles left unset keep the values of a default QPalette. The disabled colours come last because
// the two-argument setColor calls fill every colour group and would overwrite them.
QPalette DarkPalette() {
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 32);
    const QColor text(230, 230, 230);
    const QColor dimmed(130, 130, 130);
    const QColor highlight(42, 110, 200);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Light, QColor(75, 75, 78));
    p.setColor(QPalette::Midlight, QColor(62, 62, 65));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, QColor(10, 10, 10));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(110, 170, 255));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 255));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(70, 70, 74));
    return p;
}

// Nothing changes when GTK_THEME does not ask for dark colours or the palette in force is already
// dark. The palette is set after the style because setting a style installs that style's own
// palette.
bool FollowDesktopColourScheme(QApplication& app) {
    if (!AsksForDarkColours(qEnvironmentVariable("GTK_THEME")) ||
        IsDarkPalette(QApplication::palette()))
        return false;
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(DarkPalette());
    return true;
}

} // namespace ferrisk
