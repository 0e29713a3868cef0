// Result names of FTP, FTPS and SFTP servers as locations: which names are server results,
// which every action skips, their hosts and the addresses a drag or "Open Folder" hands on.
#include "ui/results/result_locations.h"
#include "ui/ui_test_support.h"

#include <QtTest>

using namespace ferrisk;

// Each data row gives one result name and what each location helper must return for it.
class SecureResultLocationsTest : public QObject {
    Q_OBJECT

private slots:
    void serverResults_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("skipped");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("folder");
        // The space is encoded as %20. The folder address adds the user "ann" and is cut back to
        // the parent path, ending in "/".
        QTest::newRow("ftp") << "ftp://files.example/pub/a b.txt" << true << false
                             << "files.example"
                             << "ftp://files.example/pub/a%20b.txt"
                             << "ftp://ann@files.example/pub/";
        QTest::newRow("ftps with a port")
            << "ftps://10.0.0.5:2121/a.txt" << true << false << "10.0.0.5:2121"
            << "ftps://10.0.0.5:2121/a.txt"
            << "ftps://ann@10.0.0.5:2121/";
        QTest::newRow("sftp below the home folder")
            << "sftp://srv:2222/~/docs/r.pdf" << true << false << "srv:2222"
            << "sftp://srv:2222/~/docs/r.pdf"
            << "sftp://ann@srv:2222/~/docs/";
        QTest::newRow("sftp holding ftp:// further on")
            << "sftp://srv/x/ftp://evil" << true << true << "srv"
            << ""
            << "";
        // A local path is not a server result, and ResultUrl turns it into a file URL.
        QTest::newRow("local file") << "/home/ann/ftp.txt" << false << false << ""
                                    << "file:///home/ann/ftp.txt"
                                    << "";
        QTest::newRow("capital scheme") << "SFTP://srv/a" << false << false << ""
                                        << "file:SFTP://srv/a"
                                        << "";
    }
    void serverResults() {
        QFETCH(QString, name);
        QFETCH(bool, server);
        QFETCH(bool, skipped);
        QFETCH(QString, host);
        QFETCH(QString, url);
        QFETCH(QString, folder);
        QCOMPARE(IsFtpResult(name), server);
        QCOMPARE(IsSkippedResult(name), skipped);
        // Host and addresses are compared only for server results.
        if (!server)
            return;
        QCOMPARE(FtpResultHost(name), host);
        QCOMPARE(ResultUrl(name).toString(QUrl::FullyEncoded), url);
        if (!skipped)
            QCOMPARE(FtpFolderUrl(name, "ann").toString(QUrl::FullyEncoded), folder);
    }
};

FERRISK_UI_TEST(SecureResultLocationsTest)
#include "secure_result_locations_test.moc"
