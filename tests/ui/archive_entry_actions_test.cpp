// Actions on rows that name an entry of an archive (shown "a.zip|docs/hello.txt"): Open extracts
// only that entry, by its place in the archive, into a private folder and opens the copy, Copy and
// Move put the entry under its base name into the chosen folder (the archive stays as it is), Open
// Folder opens the archive's folder, hostile entry names never reach outside the chosen folder,
// entries stored under one name never swap, and a file whose name only looks like an entry's is
// acted on as the file it is.
#include "archives/archive_walk.h"
#include "catalogues/data_folder.h"
#include "engine/walk/file_byte_source.h"
#include "engine/results/results_table.h"
#include "ui/results/frm_grid.h"
#include "ui/results/result_actions.h"
#include "ui/results/results_model.h"
#include "ui/scripted_file_chooser.h"
#include "ui/ui_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace ferrisk;
using namespace ferrisk::test;

/// Records the addresses the desktop was asked to open.
class EntryUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class ArchiveEntryActionsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<UiTestHome> home_;
    std::unique_ptr<ScopedEnv> tmp_;
    ResultStore table_;
    ScriptedPrompts prompts_;
    ScriptedFileChooser chooser_;
    std::unique_ptr<TfrmGrid> grid_;
    EntryUrlRecorder opened_;
    QString archives_, dst_, tmpFolder_;

    /// One row that names the entry a walk of its archive shows as `name` ("DIR/a.zip|x/y.txt");
    /// an entry no walk shows is named by its text at position 0.
    void setRow(const QString& name) {
        const std::string shown = name.toStdString();
        ResultRow row{shown, 1, EncodeDateTime({2024, 1, 1}, {}), "", "", {}, {}};
        row.archive = shown.substr(0, shown.find('|'));
        ArchiveWalker::Hooks hooks;
        hooks.entry = [&](const ArchiveEntry& entry, ByteSource*) {
            if (row.entries.empty() && entry.rowName == shown)
                row.entries = entry.steps;
        };
        hooks.asFile = [&](const ArchiveEntry& entry) { return entry.rowName == shown; };
        FileByteSource source;
        QVERIFY(source.Open(row.archive).ok());
        ArchiveWalker({}, std::move(hooks)).Walk(row.archive, source, row.archive);
        if (row.entries.empty())
            row.entries = {{shown.substr(shown.find('|') + 1), 0}};
        setRows({row});
    }
    void setRows(const std::vector<ResultRow>& rows) {
        table_.Clear();
        for (const ResultRow& row : rows)
            table_.Append(row);
        grid_->Model().Reload();
        grid_->Grid().setCurrentIndex(grid_->Model().index(0, 0));
    }
    bool runCommand(const QString& command) {
        QSignalSpy done(&grid_->Actions(), &ResultActions::finished);
        for (QAction* action : grid_->ContextMenu()->actions())
            if (action->text() == command) {
                action->trigger();
                return !grid_->Actions().Busy() || done.wait(60000);
            }
        return false;
    }
    static QByteArray readBytes(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList dstFiles() const { return QDir(dst_).entryList(QDir::Files | QDir::Hidden); }

private slots:
    void init() {
        home_ = std::make_unique<UiTestHome>();
        archives_ = QString::fromStdString(home_->Dir().mkdir("archives").string());
        dst_ = QString::fromStdString(home_->Dir().mkdir("dst").string());
        tmpFolder_ = QString::fromStdString(home_->Dir().mkdir("tmp").string());
        tmp_ = std::make_unique<ScopedEnv>("TMPDIR", tmpFolder_.toStdString());
        for (const char* name :
             {"plain.zip", "nested.zip", "hostile.zip", "bomb.zip", "same_names.zip"})
            QVERIFY(QFile::copy(QString::fromStdString(fixture(std::string("archives/") + name)),
                                archives_ + "/" + name));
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
        tmp_.reset();
        home_.reset();
    }

    void openExtractsTheEntryAlone_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("file");
        QTest::newRow("zip") << "plain.zip|docs/hello.txt"
                             << "hello.txt";
        QTest::newRow("nested") << "nested.zip|inner.tar.gz|deep/inner.txt"
                                << "inner.txt";
        QTest::newRow("hostile") << "hostile.zip|a/back.txt"
                                 << "back.txt";
    }
    void openExtractsTheEntryAlone() {
        QFETCH(QString, row);
        QFETCH(QString, file);
        setRow(archives_ + "/" + row);
        QVERIFY(runCommand("Open"));
        QCOMPARE(prompts_.Captions(), QStringList());
        QCOMPARE(opened_.urls.size(), 1);
        const QString copy = opened_.urls[0].toLocalFile();
        QCOMPARE(QFileInfo(copy).fileName(), file);
        // In a folder of its own below the temporary folder, that only the user can enter.
        const QFileInfo folder(QFileInfo(copy).absolutePath());
        QCOMPARE(folder.absolutePath(), tmpFolder_);
        QVERIFY(folder.fileName().startsWith("ferrisk-open-"));
        QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
        QCOMPARE(QDir(folder.absoluteFilePath()).entryList(QDir::Files), QStringList{file});
        QVERIFY(readBytes(copy).contains("the hidden needle"));
    }

    void copyAndMovePutTheEntryInTheFolder_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("file");
        QTest::newRow("copy") << "Copy"
                              << "plain.zip|docs/hello.txt"
                              << "hello.txt";
        QTest::newRow("move") << "Move"
                              << "nested.zip|inner.tar.gz|deep/inner.txt"
                              << "inner.txt";
        QTest::newRow("climbing name, cleaned") << "Copy"
                                                << "hostile.zip|evil.txt"
                                                << "evil.txt";
    }
    void copyAndMovePutTheEntryInTheFolder() {
        QFETCH(QString, command);
        QFETCH(QString, row);
        QFETCH(QString, file);
        const QByteArray before = readBytes(archives_ + "/" + row.section('|', 0, 0));
        setRow(archives_ + "/" + row);
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand(command));
        QCOMPARE(prompts_.Captions(), QStringList());
        QCOMPARE(dstFiles(), QStringList{file});
        QVERIFY(readBytes(dst_ + "/" + file).contains("the hidden needle"));
        // The archive is left as it was, and no extracted copy stays behind.
        QCOMPARE(readBytes(archives_ + "/" + row.section('|', 0, 0)), before);
        QCOMPARE(QDir(tmpFolder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void aCopyThatCannotBeMadeSaysWhy() {
        // An entry over the limit of one entry's size would be; a missing one is simpler.
        setRow(archives_ + "/plain.zip|docs/missing.txt");
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList{"Copy Cancelled"});
        QVERIFY(prompts_.asked.back().text.contains("no such entry in the archive"));
        QCOMPARE(dstFiles(), QStringList());
        QCOMPARE(QDir(tmpFolder_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // The rows of entries stored under one name, or under names that clean alike, show one text;
    // each copies the entry that it found.
    void entriesOfOneNameNeverSwap_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("file");
        QTest::newRow("first docs/r.txt") << "docs/r.txt" << 0 << "r.txt";
        QTest::newRow("./docs/r.txt") << "./docs/r.txt" << 1 << "r.txt";
        QTest::newRow("../docs/r.txt") << "../docs/r.txt" << 2 << "r.txt";
        QTest::newRow("docs/r.txt stored again") << "docs/r.txt" << 3 << "r.txt";
        QTest::newRow("a|b") << "a|b" << 4 << "a_b";
        QTest::newRow("a_b") << "a_b" << 5 << "a_b";
    }
    void entriesOfOneNameNeverSwap() {
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(QString, file);
        const std::string archive = (archives_ + "/same_names.zip").toStdString();
        ResultRow row{{}, 1, EncodeDateTime({2024, 1, 1}, {}), "", "", {}, {}};
        row.archive = archive;
        row.entries = {{stored.toStdString(), position}};
        row.filename = ShownName(LocationOf(row));
        setRows({row});
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList());
        QCOMPARE(dstFiles(), QStringList{file});
        QCOMPARE(readBytes(dst_ + "/" + file),
                 QByteArray("entry ") + QByteArray::number(position) + " the hidden needle\n");
    }

    // A folder "plain.zip|docs" beside plain.zip: its file's row shows the text of the archive's
    // entry "docs/hello.txt", and every action takes the file.
    void aFileNamedLikeAnEntryIsTheFile() {
        QVERIFY(QDir(archives_).mkdir("plain.zip|docs"));
        const QString path = archives_ + "/plain.zip|docs/hello.txt";
        QFile plain(path);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("the plain file");
        plain.close();
        setRows({{path.toStdString(), 14, EncodeDateTime({2024, 1, 1}, {}), "", "", {}, {}}});
        QVERIFY(runCommand("Open"));
        QCOMPARE(opened_.urls, QList<QUrl>{QUrl::fromLocalFile(path)});
        chooser_.folders.push_back(dst_);
        QVERIFY(runCommand("Copy"));
        QCOMPARE(prompts_.Captions(), QStringList());
        QCOMPARE(dstFiles(), QStringList{"hello.txt"});
        QCOMPARE(readBytes(dst_ + "/hello.txt"), QByteArray("the plain file"));
        QVERIFY(runCommand("Open Folder"));
        QCOMPARE(opened_.urls.back(), QUrl::fromLocalFile(archives_ + "/plain.zip|docs/"));
    }

    void openFolderOpensTheArchivesFolder() {
        setRow(archives_ + "/nested.zip|inner.tar.gz|deep/inner.txt");
        QVERIFY(runCommand("Open Folder"));
        QCOMPARE(opened_.urls.size(), 1);
        QCOMPARE(opened_.urls[0], QUrl::fromLocalFile(archives_ + "/"));
    }
};

FERRISK_UI_TEST(ArchiveEntryActionsTest)
#include "archive_entry_actions_test.moc"
