// The desktop's dark colours: when the environment asks for them, the program draws with the
// Fusion style and a dark palette whose texts stand out from their backgrounds.
#include "ui/main/colour_scheme.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

class ColourSchemeTest : public QObject {
    Q_OBJECT
    QPalette palette_;
    QString style_;
    QByteArray gtkTheme_;

private slots:
    // The application's palette, style and GTK_THEME are saved and restored after each test.
    // Otherwise a dark palette set by one test would break the light-palette check at the start of
    // another.
    void init() {
        palette_ = QApplication::palette();
        style_ = QApplication::style()->name();
        gtkTheme_ = qgetenv("GTK_THEME");
    }
    void cleanup() {
        QApplication::setStyle(style_);
        QApplication::setPalette(palette_);
        qputenv("GTK_THEME", gtkTheme_);
    }

    void darkIsAskedForByTheGtkThemeVariant_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("Adwaita:dark") << "Adwaita:dark" << true;
        QTest::newRow("Breeze:Dark") << "Breeze:Dark" << true;
        // Blanks around the value are ignored.
        QTest::newRow("with blanks") << " Adwaita:dark " << true;
        // Both a ":dark" variant, in either case, and a "-dark" suffix ask for dark. The word
        // "dark" at the start of a name, as in "darkroom", does not.
        QTest::newRow("Adwaita-dark") << "Adwaita-dark" << true;
        QTest::newRow("Adwaita") << "Adwaita" << false;
        QTest::newRow("light variant") << "Adwaita:light" << false;
        QTest::newRow("dark only inside the name") << "darkroom" << false;
        QTest::newRow("unset") << "" << false;
    }
    void darkIsAskedForByTheGtkThemeVariant() {
        QFETCH(QString, theme);
        QFETCH(bool, dark);
        QCOMPARE(AsksForDarkColours(theme), dark);
    }

    void darkPaletteKeepsTextsReadable() {
        const QPalette p = DarkPalette();
        QVERIFY(IsDarkPalette(p));
        // Each pair is a text role and the background it is drawn on.
        const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
            {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
            {QPalette::ButtonText, QPalette::Button}, {QPalette::HighlightedText, QPalette::Highlight},
            {QPalette::ToolTipText, QPalette::ToolTipBase}};
        for (const auto& [fore, back] : pairs) {
            // The difference is signed, text minus background, so text must be at least 100
            // lighter on the 0..255 scale. For example, lightness 220 on 40 gives 180 and passes.
            const int contrast = p.color(QPalette::Active, fore).lightness() -
                                 p.color(QPalette::Active, back).lightness();
            QVERIFY2(contrast >= 100, qPrintable(QString("role %1: %2").arg(fore).arg(contrast)));
        }
        // Disabled texts are dimmed, yet still visible on their backgrounds.
        const int disabled = p.color(QPalette::Disabled, QPalette::Text).lightness();
        QVERIFY(disabled < p.color(QPalette::Active, QPalette::Text).lightness());
        // Disabled text must stay at least 60 lighter than the disabled base.
        QVERIFY(disabled - p.color(QPalette::Disabled, QPalette::Base).lightness() >= 60);
    }

    void programFollowsADarkDesktop() {
        QVERIFY(!IsDarkPalette(QApplication::palette())); // Qt's own palette is light
        qputenv("GTK_THEME", "Adwaita:dark");
        // `FollowDesktopColourScheme` returns true only when it changed the palette, which is why
        // the second call below returns false.
        QVERIFY(FollowDesktopColourScheme(*qApp));
        QVERIFY(IsDarkPalette(QApplication::palette()));
        QCOMPARE(QApplication::style()->name(), QString("fusion"));
        // Already dark: nothing more to do.
        QVERIFY(!FollowDesktopColourScheme(*qApp));
    }

    void programStaysLightOnALightDesktop() {
        qputenv("GTK_THEME", "Adwaita");
        // A theme without a dark variant changes nothing, and the palette stays light.
        QVERIFY(!FollowDesktopColourScheme(*qApp));
        QVERIFY(!IsDarkPalette(QApplication::palette()));
    }
};

FERRISK_UI_TEST(ColourSchemeTest)
#include "colour_scheme_test.moc"
