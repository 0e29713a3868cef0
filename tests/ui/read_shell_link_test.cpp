// ReadShellLink: desktop entries of Type=Link and symbolic links, and what is not a link.
#include "network/read_shell_link.h"
#include "ui/ui_test_support.h"

#include <QTest>

#include <filesystem>

using namespace ferrisk;
using namespace ferrisk::test;

class ReadShellLinkTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is the text of a .desktop file, the target ReadShellLink should return, and the
    // description taken from Comment; an empty target means the file must be refused.
    void desktopEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("target"); // empty: refused
        QTest::addColumn<QString>("description");
        const QString head = "[Desktop Entry]\nType=Link\nName=Docs\n";
        QTest::newRow("smb share") << head + "Comment=Shared docs\nURL=smb://PC1/Docs/2024\n"
                                   << "\\\\PC1\\Docs\\2024"
                                   << "Shared docs";
        QTest::newRow("double slash") << head + "URL=//PC2/Public\n"
                                      << "\\\\PC2\\Public"
                                      << "";
        // Percent escapes in the URL are decoded, so %20 becomes a blank. The desktop-entry escape
        // \s in Comment also becomes a blank, so "a\sb" reads "a b".
        QTest::newRow("escaped blank") << head + "URL=smb://PC1/My%20Files\nComment=a\\sb\n"
                                       << "\\\\PC1\\My Files"
                                       << "a b";
        QTest::newRow("file url") << head + "URL=file:///srv/My%20Docs/\n"
                                  << "/srv/My Docs/"
                                  << "";
        // A plain path is normalised lexically: /home/u/../u/docs becomes /home/u/docs.
        QTest::newRow("local path") << head + "URL=/home/u/../u/docs\n"
                                    << "/home/u/docs"
                                    << "";
        // Comment[de] is a separate key; only the unlocalised Comment supplies the description.
        QTest::newRow("localised keys aside")
            << head + "Comment[de]=Dokumente\nComment=Docs\nURL=smb://PC1/D\n"
            << "\\\\PC1\\D"
            << "Docs";
        // Only the [Desktop Entry] group counts; the Type and URL of an earlier group are ignored.
        QTest::newRow("other group first")
            << "[Other]\nType=Link\nURL=smb://X/Y\n[Desktop Entry]\nType=Link\nURL=smb://PC3/Z\n"
            << "\\\\PC3\\Z"
            << "";
        // The refused rows are: a type other than Link, no URL, a web scheme, a file URL naming
        // another host, and keys that sit outside any group.
        QTest::newRow("application") << "[Desktop Entry]\nType=Application\nExec=x\n"
                                     << ""
                                     << "";
        QTest::newRow("no url") << head << ""
                                << "";
        QTest::newRow("web address") << head + "URL=https://example.org/\n"
                                     << ""
                                     << "";
        QTest::newRow("other computer's file") << head + "URL=file://pc9/share\n"
                                               << ""
                                               << "";
        QTest::newRow("no group") << "Type=Link\nURL=smb://PC1/D\n"
                                  << ""
                                  << "";
    }
    // Writes the entry to a temporary link.desktop and reads it back. For a refused row it also
    // demands a non-empty error text.
    void desktopEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, target);
        QFETCH(QString, description);
        TempDir dir;
        const auto file = dir.write("link.desktop", entry.toStdString());
        std::string error;
        const auto link = ReadShellLink(file.string(), error);
        if (target.isEmpty()) {
            QVERIFY(!link);
            QVERIFY(!error.empty());
            return;
        }
        QVERIFY2(link, error.c_str());
        QCOMPARE(QString::fromStdString(link->target), target);
        QCOMPARE(QString::fromStdString(link->description), description);
    }

    // Absolute and relative symbolic links to the same folder must both give its absolute,
    // lexically normal path. The relative target is resolved against the folder that holds the
    // link.
    void symbolicLinks() {
        TempDir dir;
        dir.mkdir("data/docs");
        namespace fs = std::filesystem;
        fs::create_symlink(dir.path() / "data/docs", dir.path() / "absolute");
        fs::create_symlink("data/docs", dir.path() / "relative");
        fs::create_symlink("missing/folder", dir.path() / "dangling");
        std::string error;
        const std::string expected = (dir.path() / "data/docs").lexically_normal().string();
        for (const char* name : {"absolute", "relative"}) {
            const auto link = ReadShellLink((dir.path() / name).string(), error);
            QVERIFY2(link, error.c_str());
            QCOMPARE(link->target, expected);
            QVERIFY(link->description.empty());
        }
        // A link is read, not followed: a dangling one still names its target.
        const auto dangling = ReadShellLink((dir.path() / "dangling").string(), error);
        QVERIFY(dangling);
        // The relative target "missing/folder" is joined to the link's folder even though nothing
        // exists there.
        QCOMPARE(dangling->target, (dir.path() / "missing/folder").string());
    }

    // A folder, a missing file, a 100 KiB file of '#' characters and an empty path must each be
    // refused.
    void whatIsNoLink() {
        TempDir dir;
        dir.mkdir("folder");
        dir.write("big.desktop", std::string(100 * 1024, '#'));
        std::string error;
        QVERIFY(!ReadShellLink((dir.path() / "folder").string(), error));
        QVERIFY(!ReadShellLink((dir.path() / "missing.desktop").string(), error));
        QVERIFY(!ReadShellLink((dir.path() / "big.desktop").string(), error));
        QVERIFY(!ReadShellLink("", error));
    }
};

FERRISK_UI_TEST(ReadShellLinkTest)
#include "read_shell_link_test.moc"
