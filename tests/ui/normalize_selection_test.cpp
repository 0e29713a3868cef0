// NormalizeSelection: computers first, sorted without regard to case; shares and folders that a
// selected computer covers are dropped, administrative ones kept.
#include "engine/plan/normalize_selection.h"
#include "ui/ui_test_support.h"

#include <QTest>

using namespace ferrisk;

class NormalizeSelectionTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a "|"-joined selection and the "|"-joined list that NormalizeSelection must
    // return. In the first row, \\PC1 covers \\PC1\Docs, so that share is dropped. The
    // administrative \\PC1\C$ stays and sorts after its computer.
    void order_data() {
        QTest::addColumn<QString>("selected"); // entries separated by "|"
        QTest::addColumn<QString>("expected");
        QTest::newRow("computer covers its share, not C$") << R"(\\PC1\Docs|\\PC1\C$|\\PC1)"
                                                           << R"(\\PC1|\\PC1\C$)";
        QTest::newRow("computers first, sorted without case") << R"(\\zeta\share|\\beta|\\Alpha)"
                                                              << R"(\\Alpha|\\beta|\\zeta\share)";
        // As text, \\PC1 is a prefix of \\PC10\Docs, but covering goes by whole computer names, so
        // both entries stay.
        QTest::newRow("a computer does not cover a longer name") << R"(\\PC1|\\PC10\Docs)"
                                                                 << R"(\\PC1|\\PC10\Docs)";
        // Covering ignores case: \\pc1 drops \\PC1\Docs\2024 even though the spelling differs.
        QTest::newRow("folders below a share of a selected computer") << R"(\\PC1\Docs\2024|\\pc1)"
                                                                      << R"(\\pc1)";
        QTest::newRow("shares only") << R"(\\B\x|\\A\y$)"
                                     << R"(\\A\y$|\\B\x)";
        QTest::newRow("empty") << ""
                               << "";
    }
    void order() {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        std::vector<std::string> list;
        // SkipEmptyParts turns the empty row into an empty list, so that row checks that an empty
        // selection gives an empty result.
        for (const QString& s : selected.split('|', Qt::SkipEmptyParts))
            list.push_back(s.toStdString());
        QStringList got;
        for (const auto& s : NormalizeSelection(list))
            got << QString::fromStdString(s);
        QCOMPARE(got.join('|'), expected);
    }
};

FERRISK_UI_TEST(NormalizeSelectionTest)
#include "normalize_selection_test.moc"
