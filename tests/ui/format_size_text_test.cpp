// FormatSizeText: the Size texts in bytes, KB and MB, with a comma and with a point as decimal
// separator.
#include "ui/results/format_size_text.h"
#include "ui/ui_test_support.h"

#include <QTest>

using namespace ferrisk;

class FormatSizeTextTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a size in bytes, a unit (0 bytes, 1 KB, 2 MB, any other value empty) and the
    // expected text under a comma locale and under a point locale; for example 1000 / 1024 = 0.977
    // gives "0,98 KB", and 123456789 / 1024 = 120563.27 shows no thousands separator. With the
    // comma, MB takes three decimals and whole numbers drop them ("3072 MB", "2 KB"), while the
    // point always shows two decimals. With the comma, zero shows as "0,01 KB" and "0,001 MB".
    void texts_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("comma");
        QTest::addColumn<QString>("point");
        QTest::newRow("3 GiB in bytes") << qint64(3221225472) << 0 << "3221225472"
                                        << "3221225472";
        QTest::newRow("3 GiB in KB") << qint64(3221225472) << 1 << "3145728 KB"
                                     << "3145728.00 KB";
        QTest::newRow("3 GiB in MB") << qint64(3221225472) << 2 << "3072 MB"
                                     << "3072.00 MB";
        QTest::newRow("0 in KB") << qint64(0) << 1 << "0,01 KB"
                                 << "0.00 KB";
        QTest::newRow("0 in MB") << qint64(0) << 2 << "0,001 MB"
                                 << "0.00 MB";
        QTest::newRow("1000 in KB") << qint64(1000) << 1 << "0,98 KB"
                                    << "0.98 KB";
        QTest::newRow("1000 in MB") << qint64(1000) << 2 << "0,001 MB"
                                    << "0.00 MB";
        QTest::newRow("2048 in KB") << qint64(2048) << 1 << "2 KB"
                                    << "2.00 KB";
        QTest::newRow("5000 in MB: three decimals") << qint64(5000) << 2 << "0,005 MB"
                                                    << "0.00 MB";
        QTest::newRow("no thousands separator") << qint64(123456789) << 1 << "120563,27 KB"
                                                << "120563.27 KB";
        QTest::newRow("unknown unit") << qint64(10) << 3 << ""
                                      << "";
    }
    void texts() {
        QFETCH(qint64, size);
        QFETCH(int, unit);
        QFETCH(QString, comma);
        QFETCH(QString, point);
        // Every row is checked under both locales: German for the comma, C for the point.
        QCOMPARE(FormatSizeText(size, unit, QLocale(QLocale::German, QLocale::Germany)), comma);
        QCOMPARE(FormatSizeText(size, unit, QLocale::c()), point);
    }

    // An absent size gives empty text in units 0 to 2, unlike a size of 0, which gives a text in
    // KB and MB.
    void emptySizeGivesEmptyText() {
        for (int unit = 0; unit < 3; ++unit)
            QCOMPARE(FormatSizeText(std::nullopt, unit, QLocale(QLocale::German)), QString());
    }
};

FERRISK_UI_TEST(FormatSizeTextTest)
#include "format_size_text_test.moc"
