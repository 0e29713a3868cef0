// Actions on results: copy and move of local files (the replace question, cancelling, a file
// onto itself, across file systems, selection order), a copy stopped in its progress window,
// Open and Open Folder through the desktop's URL handlers, Map Network Drive, FTP results
// fetched from a real FTP server, and share files copied from a real Samba server.
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_ftp.h"
#include "engine/results/results_table.h"
#include "network/ftp_test_server.h"
#include "network/samba_server.h"
#include "ui/results/frm_grid.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/transfers/frm_ftp_progress.h"
#include "ui/transfers/transfer_job.h"
#include "ui/ui_test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <thread>

using namespace ferrisk;
using namespace ferrisk::test;

/// Records the addresses the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every address passed to open, in the order it arrived.
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Returns an empty array when the file cannot be opened, so a missing destination compares equal
// to "".
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first, so tests can write nested paths such as "ftp:/x/a.txt"
// under src.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

/// A file on a share that sends nothing until it is released, then its bytes.
class HeldSource : public ByteSource {
public:
    // released is held by reference, so whoever owns the flag must keep it alive for as long as
    // the source is read.
    HeldSource(std::atomic<bool>& released, std::int64_t size) : released_(released), size_(size) {}
    ReadResult Read(std::span<char> buffer) override {
        // Waits in 5 ms steps at most 2000 times, about 10 s, and then sends anyway, so a test
        // that never releases the flag cannot hang forever.
        for (int i = 0; i < 2000 && !released_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Hands out at most what remains of size_, as 'x' bytes; once sent_ reaches size_, every
        // further read returns a count of 0.
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(size_ - sent_, static_cast<std::int64_t>(buffer.size())));
        std::fill_n(buffer.begin(), n, 'x');
        sent_ += static_cast<std::int64_t>(n);
        return {n, {}};
    }
    std::optional<std::int64_t> Size() const override { return size_; }

private:
    std::atomic<bool>& released_;
    std::int64_t size_;
    std::int64_t sent_ = 0;
};

// Finds a context menu entry by its exact text; nullptr when no entry matches, which runCommand
// reports as false.
QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// Each test drives a TfrmGrid over its own result store, scripted prompts and scripted folder
// chooser. Open and Open Folder go to opened_ instead of the desktop.
class ResultActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    // The rows the grid shows; init replaces the store, so tests never share rows.
    ResultStore table_;
    // Answers queued in yesNo reply to questions in turn; asked and Captions() record every dialog
    // shown.
    ScriptedPrompts prompts_;
    // Folders queued in folders answer the folder browser in turn, and asked records each request
    // with its caption. With none queued, the browser is left without a choice, as the cancelling
    // test shows.
    ScriptedFileChooser chooser_;
    std::unique_ptr<TfrmGrid> grid_;
    UrlRecorder opened_;
    // The src and dst folders inside the test's own home folder, made afresh by init.
    QString src_, dst_;

    // Every name gets the same size and time. The first row is made current, so commands that take
    // the current row have a target.
    void setRows(const QStringList& names) {
        table_.Clear();
        for (const QString& name : names)
            table_.Append({name.toStdString(), 1, EncodeDateTime({2024, 1, 1}, {}), "", "", {}, {}});
        grid_->Model().Reload();
        if (!names.isEmpty())
            grid_->Grid().setCurrentIndex(grid_->Model().index(0, 0));
    }
    /// Runs a context menu command of the grid and waits until its job has worked through.
    bool runCommand(const QString& command) {
        QSignalSpy done(&grid_->Actions(), &ResultActions::finished);
        QAction* action = menuAction(grid_->ContextMenu(), command);
        if (!action)
            return false;
        action->trigger();
        // A command that ended inside trigger, because it had nothing to do or was refused, is no
        // longer busy. Waiting on the spy would then time out, since wait only counts emissions
        // that come after it is called.
        if (!grid_->Actions().Busy())
            return true;
        // Waits up to 60 s; false means the job never finished.
        return done.wait(60000);
    }
    QString srcFile(const QString& name) const { return src_ + "/" + name; }
    QString dstFile(const QString& name) const { return dst_ + "/" + name; }
    // Hidden files whose names match ".*part*"; an empty list means no partial file was left
    // behind.
    QStringList partFiles(const QString& folder) const {
        return QDir(folder).entryList({".*part*"}, QDir::Files | QDir::Hidden);
    }

private slots:
    // Every test starts with a fresh home folder holding src and dst, an empty store, fresh
    // prompts and chooser, and a new grid wired to them.
    void init() {
        home_ = std::make_unique<UiTestHome>();
        src_ = QString::fromStdString(home_->Dir().mkdir("src").string());
        dst_ = QString::fromStdString(home_->Dir().mkdir("dst").string());
        table_ = ResultStore();
        prompts_ = ScriptedPrompts();
        chooser_ = ScriptedFileChooser();
        grid_ = std::make_unique<TfrmGrid>(prompts_);
        grid_->SetFileChooser(&chooser_);
        grid_->SetStore(&table_);
        opened_.urls.clear();
        // What the desktop would be asked to open is recorded instead of opened.
        grid_->Actions().OpenUrl = [this](const QUrl& url) { opened_.open(url); };
    }
    void cleanup() {
        grid_.reset();
        home_.reset();
    }

    // --- copy and move of local files --------------------------------------------------------

    void copyAndMoveLocalFiles_data() {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("targetExists");
        // answer is the reply queued for the replace question: -1 queues none, 0 answers yes and 1
        // answers no.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("transferred");
        QTest::addColumn<QString>("message");
        QTest::newRow("copy") << false << false << -1 << true << "";
        QTest::newRow("copy over, yes") << false << true << 0 << true << "";
        // Answering no to the replace question cancels the copy, and the message ends in "\r".
        QTest::newRow("copy over, no") << false << true << 1 << false << "Copy cancelled\r";
        QTest::newRow("move") << true << false << -1 << true << "";
        QTest::newRow("move over, yes") << true << true << 0 << true << "";
        QTest::newRow("move over, no") << true << true << 1 << false << "Moving cancelled\r";
    }
    void copyAndMoveLocalFiles() {
        QFETCH(bool, move);
        QFETCH(bool, targetExists);
        QFETCH(int, answer);
        QFETCH(bool, transferred);
        QFETCH(QString, message);
        writeBytes(srcFile("report.txt"), "new contents");
        // The source is readable and writable by its owner only. The permission check further down
        // demands that the copy keeps this and gains no group read.
        QFile::setPermissions(srcFile("report.txt"), QFile::ReadOwner | QFile::WriteOwner);
        if (targetExists)
            writeBytes(dstFile("report.txt"), "old");
        if (answer >= 0)
            prompts_.yesNo.push_back(answer);
        setRows({srcFile("report.txt")});
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand(move ? "Move" : "Copy"));

        QCOMPARE(chooser_.asked.size(), std::size_t(1));
        QCOMPARE(chooser_.asked[0].caption, move ? QString("Select Directory to move file")
                                                 : QString("Select Directory to copy file"));
        QStringList expectedCaptions;
        if (targetExists)
            expectedCaptions << "Confirm File Replace";
        if (!message.isEmpty())
            expectedCaptions << (move ? "Move Cancelled" : "Copy Cancelled");
        QCOMPARE(prompts_.Captions(), expectedCaptions);
        if (!message.isEmpty()) {
            QCOMPARE(prompts_.asked.back().text, message);
            QCOMPARE(prompts_.asked.back().lines, 2);
            QCOMPARE(prompts_.asked.back().icon, DialogIcon::Information);
        }
        // The destination holds the new contents after a transfer, "old" when an existing file was
        // kept, and otherwise nothing, since readBytes of a missing file is empty.
        QCOMPARE(readBytes(dstFile("report.txt")), QByteArray(transferred    ? "new contents"
                                                              : targetExists ? "old"
                                                                             : ""));
        // A move removes its source only after the copy is complete.
        QCOMPARE(QFileInfo::exists(srcFile("report.txt")), !(move && transferred));
        if (transferred)
            QCOMPARE(QFileInfo(dstFile("report.txt")).permissions() &
                         (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup),
                     QFile::ReadOwner | QFile::WriteOwner);
        // In every row, no partial file is left in dst.
        QVERIFY(partFiles(dst_).isEmpty());
        QCOMPARE(table_.Count(), 1); // a move does not change the results
    }

    // No folder is queued, so both commands end without any prompt, dst stays empty and the source
    // stays where it was.
    void cancellingTheFolderBrowserDoesNothing() {
        writeBytes(srcFile("a.txt"), "a");
        setRows({srcFile("a.txt")});
        QVERIFY(runCommand("Copy")); // no folder chosen
        QVERIFY(runCommand("Move"));
        QCOMPARE(chooser_.asked.size(), std::size_t(2));
        QVERIFY(prompts_.asked.empty());
        QVERIFY(QDir(dst_).isEmpty());
        QVERIFY(QFileInfo::exists(srcFile("a.txt")));
    }

    // Rows 2 and 0 are selected in that order, and ActionNames follows that order rather than row
    // order. Row 1 is not selected and is never copied, and the single folder choice serves both
    // files.
    void multiSelectionAsksOnceAndVisitsTheSelectionInOrder() {
        for (const char* name : {"one.txt", "two.txt", "three.txt"})
            writeBytes(srcFile(name), name);
        setRows({srcFile("one.txt"), srcFile("two.txt"), srcFile("three.txt")});
        QItemSelectionModel* selection = grid_->Grid().selectionModel();
        selection->select(grid_->Model().index(2, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        selection->select(grid_->Model().index(0, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(grid_->ActionNames(), QStringList({srcFile("three.txt"), srcFile("one.txt")}));
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(chooser_.asked.size(), std::size_t(1));
        QCOMPARE(QDir(dst_).entryList(QDir::Files), QStringList({"one.txt", "three.txt"}));
    }

    // Moving the current row to y makes y the only name a command acts on.
    void singleModeTakesTheCurrentRow() {
        setRows({srcFile("x"), srcFile("y")});
        grid_->Grid().setCurrentIndex(grid_->Model().index(1, 0));
        QCOMPARE(grid_->ActionNames(), QStringList{srcFile("y")});
    }

    void aFileOntoItselfIsLeftAlone_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("copy") << "Copy";
        QTest::newRow("move") << "Move";
    }
    // Choosing the source's own folder as the target asks nothing and leaves the file's contents
    // intact, for Copy and Move alike.
    void aFileOntoItselfIsLeftAlone() {
        QFETCH(QString, command);
        writeBytes(srcFile("same.txt"), "precious");
        setRows({srcFile("same.txt")});
        chooser_.folders.push_back(src_);
        QVERIFY(runCommand(command));
        QVERIFY(prompts_.asked.empty());
        QCOMPARE(readBytes(srcFile("same.txt")), QByteArray("precious"));
    }

    void moveAcrossFileSystemsCopiesThenRemoves() {
        // Compares the device numbers of src and a temporary folder under /dev/shm; the test only
        // runs when they differ, so the move must cross file systems.
        QTemporaryDir other("/dev/shm/ferrisk-move-XXXXXX");
        struct stat a {
        }, b{};
        if (!other.isValid() || ::stat(src_.toUtf8().constData(), &a) != 0 ||
            ::stat(other.path().toUtf8().constData(), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("no second file system at /dev/shm");
        // A file of a little over 3 MiB must arrive byte for byte, and afterwards the source must
        // be gone.
        QByteArray big(3 * 1024 * 1024 + 17, 'z');
        writeBytes(srcFile("big.bin"), big);
        setRows({srcFile("big.bin")});
        chooser_.folders.push_back(other.path());
        QVERIFY(runCommand("Move"));
        QVERIFY(prompts_.asked.empty());
        QCOMPARE(readBytes(other.path() + "/big.bin"), big);
        QVERIFY(!QFileInfo::exists(srcFile("big.bin")));
    }

    void aFailedCopyIsReportedAsCancelled() {
        // The row names a file that was never written, so the copy fails and the failure is
        // reported as a cancellation.
        setRows({srcFile("gone.txt")}); // listed, but no longer there
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QVERIFY(!grid_->Actions().Job()->LastFailure().isEmpty());
        // The reason follows on a line of its own.
        QCOMPARE(prompts_.asked[0].text,
                 "Copy cancelled\r" + grid_->Actions().Job()->LastFailure() + "\r");
        QVERIFY(QDir(dst_).isEmpty());
    }

    // A name that is not UTF-8 failed as a plain "Copy cancelled", without a reason; and where a
    // file with the replacement character in its name exists, that other file was copied.
    void aNameThatIsNotUtf8SaysWhyItCannotBeCopied() {
        const std::string raw = src_.toStdString() + "/latin1-\xE9.txt";
        writeBytes(QString::fromStdString(raw), "x"); // the other file, under the lossy name
        table_.Clear();
        // The row keeps the raw bytes. The copy must refuse that name and give the reason, rather
        // than copy the file written under the lossy name.
        table_.Append({raw, 1, EncodeDateTime({2024, 1, 1}, {}), "", "", {}, {}});
        grid_->Model().Reload();
        grid_->Grid().setCurrentIndex(grid_->Model().index(0, 0));
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QVERIFY2(prompts_.asked[0].text.contains("not valid UTF-8"),
                 qPrintable(prompts_.asked[0].text));
    }

    void namesWithFtpInsideAreSkipped() {
        writeBytes(src_ + "/ftp:/x/a.txt", "a");
        setRows({src_ + "/ftp://x/a.txt"});
        QVERIFY(runCommand("Copy"));
        QVERIFY(runCommand("Open"));
        QVERIFY(runCommand("Open Folder"));
        QVERIFY(chooser_.asked.empty());
        QVERIFY(opened_.urls.isEmpty());
    }

    // A saved result set is a file anyone can hand over; its names must not steer a copy out of
    // the chosen folder, whichever separators they mix.
    void craftedNamesWriteNothingOutsideTheFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("share, dot and dot-dot") << "\\\\host\\share\\p1\\p2\\p3\\./../../x.txt";
        QTest::newRow("share, dot-dot with backslashes") << "\\\\host\\share\\a\\..\\..\\x.txt";
        QTest::newRow("share, slash at the end") << "\\\\host\\share\\dir/..";
        QTest::newRow("local, dot-dot") << "/tmp/a/../x.txt";
        QTest::newRow("ftp, dot-dot") << "ftp://host/pub/../x.txt";
    }
    // Drives TransferJob directly with a deeper target, dst/one/two. Each crafted name must be
    // refused with one "Error" prompt that names it, no share may be opened, and the listing of
    // files under home must stay the same.
    void craftedNamesWriteNothingOutsideTheFolder() {
        QFETCH(QString, name);
        const QString deep = dst_ + "/one/two";
        QVERIFY(QDir().mkpath(deep));
        int opened = 0;
        TransferJob::Environment environment;
        environment.prompts = &prompts_;
        // Counts attempts to open a share; any attempt means the name got past the checks. Returns
        // no source.
        environment.openShare = [&](const std::string&, Status&) {
            ++opened;
            return std::unique_ptr<ByteSource>();
        };
        const auto filesBelowHome = [this] {
            QDirIterator it(QString::fromStdString(home_->Dir().path().string()),
                            QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QStringList files;
            while (it.hasNext())
                files << it.next();
            files.sort();
            return files;
        };
        const QStringList before = filesBelowHome();
        TransferJob job(TransferJob::Kind::Copy, {name}, deep, std::move(environment));
        QSignalSpy done(&job, &TransferJob::finished);
        job.Start();
        // finished may already have been emitted inside Start, so the count is checked before
        // waiting.
        QVERIFY(done.count() == 1 || done.wait(10000));
        QCOMPARE(opened, 0);
        QCOMPARE(prompts_.Captions(), QStringList{"Error"});
        QVERIFY(prompts_.asked[0].text.contains(name));
        QCOMPARE(filesBelowHome(), before);
    }

    // The held source blocks reads, so Cancel can be clicked while the copy is still running.
    // Releasing the flag afterwards lets the pending read return and the job notice the cancel.
    void stoppingACopyLeavesNothing() {
        std::atomic<bool> released{false};
        TransferJob::Environment environment;
        environment.prompts = &prompts_;
        environment.openShare = [&](const std::string&, Status&) {
            return std::unique_ptr<ByteSource>(new HeldSource(released, 5 * 1024 * 1024));
        };
        TransferJob job(TransferJob::Kind::Copy, {"\\\\host\\share\\big.bin"}, dst_,
                        std::move(environment));
        QSignalSpy done(&job, &TransferJob::finished);
        job.Start();
        // The copy's progress window exists as soon as Start returns, and it is window-modal.
        QVERIFY(job.CopyProgress() != nullptr);
        QVERIFY(job.CopyProgress()->windowModality() == Qt::WindowModal);
        QPushButton* cancel = job.CopyProgress()->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click(); // the progress window's Cancel
        released = true;
        QVERIFY(done.wait(30000));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QCOMPARE(prompts_.asked[0].text, QString("Copy cancelled\r"));
        // Not even a hidden partial file remains in dst.
        QCOMPARE(QDir(dst_).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void aCopyShorterThanItsSourceIsThrownAway() {
        // The source says it holds more bytes than it delivers (a file cut short while read).
        class ShortSource : public ByteSource {
        public:
            ReadResult Read(std::span<char> buffer) override {
                if (done_)
                    return {0, {}};
                done_ = true;
                std::fill_n(buffer.begin(), 50, 's');
                return {50, {}};
            }
            std::optional<std::int64_t> Size() const override { return 100; }

        private:
            bool done_ = false;
        };
        writeBytes(dstFile("short.bin"), "previous");
        // Answering yes to the replace question means only the check on the delivered length keeps
        // "previous" from being overwritten.
        prompts_.yesNo.push_back(0);
        TransferJob::Environment environment;
        environment.prompts = &prompts_;
        environment.openShare = [](const std::string&, Status&) {
            return std::unique_ptr<ByteSource>(new ShortSource);
        };
        TransferJob job(TransferJob::Kind::Copy, {"\\\\host\\share\\short.bin"}, dst_,
                        std::move(environment));
        QSignalSpy done(&job, &TransferJob::finished);
        job.Start();
        QVERIFY(done.wait(30000));
        QCOMPARE(prompts_.Captions(), QStringList({"Confirm File Replace", "Copy Cancelled"}));
        // The failure text names the size the source claimed, 100.
        QVERIFY(job.LastFailure().contains("100"));
        QCOMPARE(readBytes(dstFile("short.bin")), QByteArray("previous"));
        // Only the earlier short.bin remains, with no partial file beside it.
        QCOMPARE(QDir(dst_).entryList(QDir::Files | QDir::Hidden), QStringList{"short.bin"});
    }

    // The environment supplies only prompts and openShare. The move must be refused before
    // openShare is called, so nothing is read or written.
    void aShareMoveThatCannotDeleteIsRefusedBeforeCopying() {
        TransferJob::Environment environment;
        environment.prompts = &prompts_;
        bool opened = false;
        environment.openShare = [&](const std::string&, Status&) {
            opened = true;
            return std::unique_ptr<ByteSource>();
        };
        TransferJob job(TransferJob::Kind::Move, {"\\\\host\\share\\f.txt"}, dst_,
                        std::move(environment));
        QSignalSpy done(&job, &TransferJob::finished);
        job.Start();
        // count > 0 covers a job that finished inside Start.
        QVERIFY(done.count() > 0 || done.wait(30000));
        QVERIFY(!opened); // refused before anything was read or written
        QCOMPARE(prompts_.Captions(), QStringList{"Move Cancelled"});
        QVERIFY(QDir(dst_).isEmpty());
    }

    // --- open, open folder, map network drive ------------------------------------------------

    void openGoesThroughTheDesktop_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        // A local path becomes a file URL, with the blanks and the # percent-encoded.
        QTest::newRow("local file") << "/data/My File #1.txt"
                                    << "file:///data/My%20File%20%231.txt";
        // A share path becomes an smb URL: the host in lower case, backslashes turned into
        // slashes, and the blank and % encoded.
        QTest::newRow("share file") << "\\\\PC\\share\\dir\\a b%.txt"
                                    << "smb://pc/share/dir/a%20b%25.txt";
        QTest::newRow("ftp inside a name") << "/data/ftp://x.txt"
                                           << "";
        QTest::newRow("empty name") << ""
                                    << "";
    }
    void openGoesThroughTheDesktop() {
        QFETCH(QString, name);
        QFETCH(QString, url);
        setRows({name});
        QVERIFY(runCommand("Open"));
        if (url.isEmpty()) {
            QVERIFY(opened_.urls.isEmpty());
            return;
        }
        QCOMPARE(opened_.urls.size(), 1);
        QCOMPARE(opened_.urls[0].toString(QUrl::FullyEncoded), url);
    }

    void openFolderAddresses_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("url");
        QTest::newRow("local") << "/data/sub/f.txt" << false << "file:///data/sub/";
        QTest::newRow("share") << "\\\\PC\\share\\dir\\f.txt" << false << "smb://pc/share/dir/";
        // The address is handed to another program as an argument, which every user can read
        // with ps: it carries the stored user name, never the password.
        QTest::newRow("ftp, anonymous")
            << "ftp://files.example/pub/dir/f.txt" << false << "ftp://files.example/pub/dir/";
        QTest::newRow("ftp, stored log-on")
            << "ftp://FILES.example:2121/pub/f.txt" << true << "ftp://bob@files.example:2121/pub/";
    }
    // In the stored row, the entry is added through a TSearchFTP that goes out of scope before the
    // command runs, so Open Folder must find it where Add stored it. The host FILES.example comes
    // out in lower case, and the file name is dropped, leaving the folder with a trailing slash.
    void openFolderAddresses() {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        QFETCH(QString, url);
        if (stored) {
            TSearchFTP servers;
            servers.Add("files.example:2121", "bob", "p@ss:w");
        }
        setRows({name});
        QVERIFY(runCommand("Open Folder"));
        QCOMPARE(opened_.urls.size(), 1);
        QCOMPARE(opened_.urls[0].toString(QUrl::FullyEncoded), url);
    }

    void mapNetworkDrive_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::newRow("share file") << "\\\\PC\\share\\dir\\f.txt"
                                    << "smb://pc/share/dir/";
        QTest::newRow("ftp result") << "ftp://host/dir/f.txt"
                                    << "";
        QTest::newRow("ftp inside a share name") << "\\\\PC\\s\\ftp://x"
                                                 << "";
        QTest::newRow("local file") << "/home/u/f.txt"
                                    << "";
    }
    void mapNetworkDrive() {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QList<QUrl> mounted;
        grid_->Actions().MountFolder = [&](const QUrl& u) { mounted << u; };
        setRows({name, "\\\\OTHER\\s\\x.txt"});
        // Two selected rows: Map Network Drive still takes the current row only.
        grid_->Grid().selectAll();
        grid_->Grid().setCurrentIndex(grid_->Model().index(0, 0));
        QVERIFY(runCommand("Map Network Drive"));
        QCOMPARE(mounted.size(), url.isEmpty() ? 0 : 1);
        if (!url.isEmpty())
            QCOMPARE(mounted[0].toString(), url);
        QVERIFY(prompts_.asked.empty());
    }

    // --- FTP results --------------------------------------------------------------------------

    void ftpResultsAreFetched() {
        // The test is skipped, with the given reason, when no FTP test server can run here.
        if (const std::string why = FtpTestServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        home_->Dir().write("ftp/pub/hello.txt", "hello ftp");
        FtpTestServer server;
        FtpTestServer::Options options;
        options.anonRoot = (home_->Dir().path() / "ftp").string();
        QVERIFY(server.Start(options, home_->Dir().path() / "ftp.log"));
        const QString name =
            QString("ftp://%1/pub/hello.txt").arg(QString::fromStdString(server.Host()));

        setRows({name});
        QVERIFY(runCommand("Open"));
        QCOMPARE(opened_.urls.size(), 1);
        // Open fetches the file into the FTP temporary folder and opens the local copy.
        const QString local = opened_.urls[0].toLocalFile();
        QCOMPARE(QFileInfo(local).absolutePath(),
                 QFileInfo(QString::fromStdString(FtpTempPath())).absoluteFilePath());
        QCOMPARE(readBytes(local), QByteArray("hello ftp"));

        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Move")); // the server keeps its file
        QCOMPARE(readBytes(dstFile("hello.txt")), QByteArray("hello ftp"));

        // With "mine" already in dst and the answer no, Copy asks about replacing, reports the
        // cancellation and keeps "mine".
        writeBytes(dstFile("hello.txt"), "mine");
        prompts_.yesNo.push_back(1);
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList({"Confirm File Replace", "Copy Cancelled"}));
        QCOMPARE(readBytes(dstFile("hello.txt")), QByteArray("mine"));

        // A download that fails says why: it used to show nothing at all.
        const QString missing =
            QString("ftp://%1/pub/missing.txt").arg(QString::fromStdString(server.Host()));
        setRows({missing});
        // The prompts are reset so the captions count only the failed download.
        prompts_ = ScriptedPrompts();
        QVERIFY(runCommand("Open"));
        QCOMPARE(prompts_.Captions(), QStringList{"Error"});
        QVERIFY2(prompts_.asked[0].text.startsWith("The file could not be fetched:\r") &&
                     prompts_.asked[0].text.contains("missing.txt"),
                 qPrintable(prompts_.asked[0].text));
        chooser_.folders.push_back(dst_);
        prompts_ = ScriptedPrompts();
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QVERIFY(prompts_.asked[0].text.startsWith("Copy cancelled\r"));
        QVERIFY(prompts_.asked[0].text.contains("missing.txt"));
        QVERIFY(!QFileInfo::exists(dstFile("missing.txt")));
    }

    void cancellingADownloadLeavesNothing() {
        if (const std::string why = FtpTestServer::Unavailable(); !why.empty())
            QSKIP(why.c_str());
        home_->Dir().write("ftp/pub/slow.bin", std::string(400000, 's'));
        FtpTestServer server;
        FtpTestServer::Options options;
        options.anonRoot = (home_->Dir().path() / "ftp").string();
        options.throttle = 20000; // 20 s for the whole file
        QVERIFY(server.Start(options, home_->Dir().path() / "ftp.log"));
        setRows({QString("ftp://%1/pub/slow.bin").arg(QString::fromStdString(server.Host()))});
        chooser_.folders.push_back(dst_);
        QSignalSpy done(&grid_->Actions(), &ResultActions::finished);
        menuAction(grid_->ContextMenu(), "Copy")->trigger();
        // The job and its download window exist right after the trigger. The test waits up to 20 s
        // for the window to show, then clicks its btnOK button, which stops the download.
        TransferJob* job = grid_->Actions().Job();
        QVERIFY(job && job->DownloadProgress());
        QTRY_VERIFY_WITH_TIMEOUT(job->DownloadProgress() && job->DownloadProgress()->isVisible(),
                                 20000);
        job->DownloadProgress()->findChild<QPushButton*>("btnOK")->click();
        QVERIFY(done.wait(30000));
        QCOMPARE(QDir(dst_).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(prompts_.asked.empty()); // a stopped download shows nothing further
    }

    // --- share files --------------------------------------------------------------------------

    void shareFilesAreCopiedFromTheServer() {
        // The test is skipped, with the given reason, when no share test is possible.
        if (const std::string why = ShareTestSkipReason(); !why.empty())
            QSKIP(why.c_str());
        SambaServer server;
        QVERIFY(server.Start());
        const std::string content(300000, 'q');
        server.Write("public", "dir/shared file.bin", content);
        SmbOptions smb;
        smb.port = server.Port();
        // Points SMB at the port of the test server.
        grid_->Actions().SetSmbOptions(smb);
        const QString name = "\\\\127.0.0.1\\public\\dir\\shared file.bin";
        setRows({name});

        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QVERIFY2(prompts_.asked.empty(), qPrintable(grid_->Actions().Job()->LastFailure()));
        QCOMPARE(readBytes(dstFile("shared file.bin")), QByteArray::fromStdString(content));

        chooser_.folders.push_back(dst_);
        // Answering yes to the replace question still ends in "Move Cancelled": the public share
        // keeps its file, as the read-only case below also shows.
        prompts_.yesNo.push_back(0);
        QVERIFY(runCommand("Move"));
        QCOMPARE(prompts_.Captions(), QStringList({"Confirm File Replace", "Move Cancelled"}));
        QVERIFY(std::filesystem::exists(server.Share("public") / "dir" / "shared file.bin"));

        // A move off a share the user may write to: the file arrives whole, then leaves the
        // server. The share's credentials come from the password catalogue.
        TNetworkPasswords passwords;
        QVERIFY(passwords.Add("\\\\127.0.0.1\\secret", SambaServer::kUser, SambaServer::kPassword)
                    .ok());
        const std::string report(70000, 'r');
        server.Write("secret", "reports/year end.bin", report);
        setRows({"\\\\127.0.0.1\\secret\\reports\\year end.bin"});
        prompts_ = ScriptedPrompts();
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Move"));
        QVERIFY2(prompts_.asked.empty(), qPrintable(grid_->Actions().Job()->LastFailure()));
        QCOMPARE(readBytes(dstFile("year end.bin")), QByteArray::fromStdString(report));
        QVERIFY(!std::filesystem::exists(server.Share("secret") / "reports" / "year end.bin"));

        // On a read-only share the copy is made but the server keeps its file, and the user
        // is told so.
        setRows({name});
        // Removing the earlier copy means the move asks no replace question.
        QFile::remove(dstFile("shared file.bin"));
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Move"));
        QCOMPARE(prompts_.Captions(), QStringList{"Move Cancelled"});
        QVERIFY(grid_->Actions().Job()->LastFailure().contains("could not be removed"));
        QVERIFY(std::filesystem::exists(server.Share("public") / "dir" / "shared file.bin"));
        QCOMPARE(readBytes(dstFile("shared file.bin")), QByteArray::fromStdString(content));

        // A file the share refuses is reported like any failed copy.
        setRows({"\\\\127.0.0.1\\public\\dir\\missing.bin"});
        prompts_ = ScriptedPrompts();
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QVERIFY(!QFileInfo::exists(dstFile("missing.bin")));
    }
};

FERRISK_UI_TEST(ResultActionsTest)
#include "result_actions_test.moc"
