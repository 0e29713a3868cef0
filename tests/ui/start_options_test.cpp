// StartOptions: the command-line switches, compared without regard to case, values taken from
// the next argument (which is examined as a switch as well).
#include "ui/main/start_options.h"
#include "ui/ui_test_support.h"

#include <QTest>

using namespace ferrisk;

namespace {

// Splits on "|" and drops empty parts, so an empty line gives no arguments at all.
std::vector<std::string> split(const QString& line) {
    std::vector<std::string> arguments;
    for (const QString& a : line.split('|', Qt::SkipEmptyParts))
        arguments.push_back(a.toStdString());
    return arguments;
}

} // namespace

class StartOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        // Arguments separated by "|"; the expected values as "mask/text/flags/configs".
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flags"); // letters: W mask given, E masks exclusive, S text
                                            // given, X text exclusive, F fuzzy, T start, D dev
        QTest::addColumn<QString>("configs");
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << ""
                              << "";
        QTest::newRow("mask and start") << "/W|*.doc|/START"
                                        << "*.doc"
                                        << ""
                                        << "WT"
                                        << "";
        // Switches match in any case; "/fu" sets fuzzy.
        QTest::newRow("any casing") << "/w|*.doc|/start|/Dev|/fu"
                                    << "*.doc"
                                    << ""
                                    << "WTDF"
                                    << "";
        // "/SE" sets exclusive text without giving a text, so S is not set and the text stays
        // empty.
        QTest::newRow("exclusive text and fuzzy") << "/SE|/FU"
                                                  << ""
                                                  << ""
                                                  << "XF"
                                                  << "";
        // "/S" as the last argument has no next argument, so the text is empty but S is still set.
        QTest::newRow("text last takes empty") << "/S"
                                               << ""
                                               << ""
                                               << "S"
                                               << "";
        // "/START" is taken as the mask value and is also read as the start switch.
        QTest::newRow("value examined as switch") << "/W|/START"
                                                  << "/START"
                                                  << ""
                                                  << "WT"
                                                  << "";
        // Each "/C" adds the next argument, and the order is kept.
        QTest::newRow("configurations in order") << "/C|Nightly|/C|Other"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "Nightly,Other";
        // "-W", "/WX", "/START2" and "dev" match no switch, so only the exact switch texts count.
        QTest::newRow("only the exact text counts") << "-W|x|/WX|/START2|dev"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "";
        // The second "/W" replaces "a" with "b". "/WE" sets E and leaves the mask as it is.
        QTest::newRow("later value wins") << "/W|a|/W|b|/S|t|/WE"
                                          << "b"
                                          << "t"
                                          << "WES"
                                          << "";
    }
    void parse() {
        QFETCH(QString, arguments);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QFETCH(QString, flags);
        QFETCH(QString, configs);
        const StartOptions o = StartOptions::Parse(split(arguments));
        // anyArgument is true exactly when at least one argument was given.
        QCOMPARE(o.anyArgument, !arguments.isEmpty());
        QCOMPARE(QString::fromStdString(o.mask), mask);
        QCOMPARE(QString::fromStdString(o.searchText), text);
        QString got;
        if (o.hasMask)
            got += 'W';
        if (o.masksExclusive)
            got += 'E';
        if (o.hasText)
            got += 'S';
        if (o.textExclusive)
            got += 'X';
        if (o.fuzzy)
            got += 'F';
        if (o.start)
            got += 'T';
        if (o.dev)
            got += 'D';
        // Both flag strings are sorted before comparison, so the order of the letters in the data
        // does not matter.
        auto sorted = [](QString s) {
            std::sort(s.begin(), s.end());
            return s;
        };
        QCOMPARE(sorted(got), sorted(flags));
        QStringList names;
        for (const auto& c : o.configurations)
            names << QString::fromStdString(c);
        // Configuration names are joined with commas, giving an empty text when there are none.
        QCOMPARE(names.join(','), configs);
    }
};

FERRISK_UI_TEST(StartOptionsTest)
#include "start_options_test.moc"
