// Answers from the file index: they come from where a walk with the same settings would search
// (the selected resources, without the excluding list), the search text is tested on files of
// shares and FTP servers through the opener a walk's sources give, and an answer on a thread of
// its own delivers its events on the main thread, ends when stopped and may be dropped midway.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/search_ftp.h"
#include "engine/run/event_loop_dispatcher.h"
#include "index/index_answer.h"
#include "index/index_answer_run.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace ferrisk {
namespace {

DirEntry File(const std::string& name, std::int64_t size = 4) {
    DirEntry e;
    e.name = name;
    e.size = size;
    e.lastWrite = 45000.5;
    e.attributes = 0x20;
    return e;
}

/// Keeps the rows and the order of the events it is told.
class RecordingSink : public RunSink {
public:
    bool WantsProgress() const override { return false; }
    void RunStarted() override { events.push_back("started"); }
    SinkAnswer RowsFound(int, std::span<const ResultRow> found) override {
        events.push_back("rows");
        batches.push_back(found.size());
        for (const auto& r : found)
            rows.insert(r.filename);
        return SinkAnswer::Continue();
    }
    void RunFinished(const RunTotals& totals) override {
        events.push_back("finished");
        stopped = totals.stopped;
    }
    std::vector<std::string> events;
    std::vector<std::size_t> batches;
    std::set<std::string> rows;
    bool stopped = false;
};

/// Bytes held in memory: a file of a share or an FTP server as its source would read it.
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string text) : text_(std::move(text)) {}
    ReadResult Read(std::span<char> buffer) override {
        const std::size_t n = std::min(buffer.size(), text_.size() - at_);
        std::memcpy(buffer.data(), text_.data() + at_, n);
        at_ += n;
        return {n, Status::Ok()};
    }
    std::optional<std::int64_t> Size() const override {
        return static_cast<std::int64_t>(text_.size());
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

class IndexAnswerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OpenSqliteIndex((dir.path() / "index.sqlite").string(), store));
        const std::string local = dir.path().string() + "/tree/";
        dir.write("tree/note.txt", "the contract is here");
        dir.write("tree/other.txt", "nothing to see");
        put("/srv", local, {File("note.txt"), File("other.txt")});
        put("\\\\pc1", "\\\\pc1\\docs\\", {File("a.txt"), File("b.txt")});
        put("\\\\pc1", "\\\\pc1\\docs\\windows\\", {File("c.txt")});
        put("\\\\192.168.7.20", "\\\\192.168.7.20\\pub\\", {File("e.txt")});
        put("\\\\192.168.7.40", "\\\\192.168.7.40\\pub\\", {File("f.txt")});
        put("ftp://files.example", "ftp://files.example/pub/", {File("g.txt")});
        put("sftp://vault.example", "sftp://vault.example/~/", {File("h.txt")});
    }

    void put(const std::string& target, const std::string& folder, std::vector<DirEntry> files) {
        ASSERT_TRUE(store->ReplaceFolder({target, folder, std::move(files)}, 1700000000));
    }

    std::set<std::string> answer(const IndexAnswerRequest& request,
                                 IndexAnswerSummary* summary = nullptr) {
        RecordingSink sink;
        IndexAnswerSummary own;
        EXPECT_TRUE(AnswerFromIndex(*store, request, sink, summary ? *summary : own));
        return sink.rows;
    }

    static IndexAnswerRequest masks(const std::string& mask) {
        IndexAnswerRequest request;
        request.search.masks = {mask};
        return request;
    }

    std::string local(const std::string& name) const {
        return dir.path().string() + "/tree/" + name;
    }

    test::TempDir dir;
    std::unique_ptr<IndexStore> store;
};

TEST_F(IndexAnswerTest, TheAnswerComesOnlyFromWhereAWalkWouldSearch) {
    struct Case {
        const char* what;
        std::vector<std::string> within;
        std::vector<std::string> excluding;
        std::set<std::string> expected;
        std::vector<std::string> only = {}; // the list when only its resources are searched
        bool localDrives = true;
        std::optional<std::vector<std::string>> ftpServers = std::nullopt;
    };
    const std::string everyFile[] = {
        "\\\\pc1\\docs\\a.txt",          "\\\\pc1\\docs\\b.txt",
        "\\\\pc1\\docs\\windows\\c.txt", "\\\\192.168.7.20\\pub\\e.txt",
        "\\\\192.168.7.40\\pub\\f.txt",  "ftp://files.example/pub/g.txt",
        "sftp://vault.example/~/h.txt"};
    std::set<std::string> all(std::begin(everyFile), std::end(everyFile));
    all.insert(local("note.txt"));
    all.insert(local("other.txt"));
    const auto allBut = [&](std::initializer_list<std::string> gone) {
        std::set<std::string> kept = all;
        for (const auto& g : gone)
            kept.erase(g);
        return kept;
    };
    const Case cases[] = {
        {"no selection, no list", {}, {}, all},
        {"a computer, in other letters",
         {"\\\\PC1"},
         {},
         {"\\\\pc1\\docs\\a.txt", "\\\\pc1\\docs\\b.txt", "\\\\pc1\\docs\\windows\\c.txt"}},
        {"a folder of a share, with its separator",
         {"\\\\pc1\\Docs\\Windows\\"},
         {},
         {"\\\\pc1\\docs\\windows\\c.txt"}},
        {"a local folder and an FTP server with a log-on in its address",
         {dir.path().string() + "/tree", "ftp://ann:secret@files.example"},
         {},
         {local("note.txt"), local("other.txt"), "ftp://files.example/pub/g.txt"}},
        {"a computer on the excluding list, in other letters",
         {},
         {"\\\\PC1"},
         allBut({"\\\\pc1\\docs\\a.txt", "\\\\pc1\\docs\\b.txt", "\\\\pc1\\docs\\windows\\c.txt"})},
        {"a folder on the excluding list",
         {},
         {"\\\\PC1\\DOCS\\WINDOWS"},
         allBut({"\\\\pc1\\docs\\windows\\c.txt"})},
        {"an address range of the excluding list",
         {},
         {"192;168;7;10;30"},
         allBut({"\\\\192.168.7.20\\pub\\e.txt"})},
        {"a selection and the excluding list together",
         {"\\\\pc1"},
         {"\\\\pc1\\docs\\windows"},
         {"\\\\pc1\\docs\\a.txt", "\\\\pc1\\docs\\b.txt"}},
        // Only these resources: shares below the list's computers, shares and folders or on a
        // computer of its ranges; local folders and FTP servers as they are.
        {"only a computer and an address range",
         {},
         {},
         allBut({"\\\\192.168.7.40\\pub\\f.txt"}),
         {"\\\\PC1", "192;168;7;10;30"}},
        {"only a folder of a share, and a computer whose name only begins like another's",
         {},
         {},
         allBut({"\\\\pc1\\docs\\a.txt", "\\\\pc1\\docs\\b.txt", "\\\\192.168.7.20\\pub\\e.txt",
                 "\\\\192.168.7.40\\pub\\f.txt"}),
         {"\\\\pc1\\docs\\WINDOWS", "\\\\192.168.7.2"}},
        {"the only resources give way to a selection",
         {"\\\\192.168.7.40"},
         {},
         {"\\\\192.168.7.40\\pub\\f.txt"},
         {"\\\\pc1"}},
        // Local drives and FTP servers only when the configuration searches them.
        {"neither the local drives nor FTP servers searched",
         {},
         {},
         allBut({local("note.txt"), local("other.txt"), "ftp://files.example/pub/g.txt",
                 "sftp://vault.example/~/h.txt"}),
         {},
         false,
         std::vector<std::string>{}},
        {"a local folder of the list, and one of two FTP servers",
         {},
         {},
         {local("note.txt"), local("other.txt"), "sftp://vault.example/~/h.txt"},
         {dir.path().string() + "/tree"},
         false,
         std::vector<std::string>{"sftp://vault.example"}},
        {"a local folder of the list in other letters is another folder",
         {},
         {},
         {"\\\\pc1\\docs\\a.txt", "\\\\pc1\\docs\\b.txt", "\\\\pc1\\docs\\windows\\c.txt"},
         {dir.path().string() + "/TREE", "\\\\pc1"},
         false,
         std::vector<std::string>{}},
        {"a selection takes what the configuration leaves out",
         {"sftp://vault.example", dir.path().string() + "/tree"},
         {},
         {local("note.txt"), local("other.txt"), "sftp://vault.example/~/h.txt"},
         {},
         false,
         std::vector<std::string>{}},
    };
    for (const auto& c : cases) {
        IndexAnswerRequest request = masks("*.txt");
        request.within = c.within;
        request.excluding = c.excluding;
        request.only = c.only;
        request.localDrives = c.localDrives;
        request.ftpServers = c.ftpServers;
        EXPECT_EQ(answer(request), c.expected) << c.what;
    }
}

TEST(IndexAnswerRequestForTest, TakesTheLocalDrivesAndTheStoredFtpServersAConfigurationSearches) {
    test::TempDir dir;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    DataFolder::Ensure();
    TSearchFTP servers;
    const RowChange plain = servers.Add("files.example:2121", "", "");
    TSearchFTP::Server secure(0, "vault.example", "ann", "pw", FileProtocol::Sftp);
    const RowChange sftp = servers.Add(secure);
    ASSERT_TRUE(plain.write.ok() && sftp.write.ok());

    TConfig config(ConfigRole::ReadOnly);
    config.SEARCHONLOCAL = true;
    config.SEARCHONFTP = true;
    // A server no longer stored and a line that is no number name no server.
    config.ListFtp = {std::to_string(sftp.id), " " + std::to_string(plain.id) + " ", "999", "x"};
    IndexAnswerRequest request = IndexAnswerRequestFor({}, config);
    EXPECT_TRUE(request.localDrives);
    ASSERT_TRUE(request.ftpServers);
    EXPECT_EQ(*request.ftpServers,
              (std::vector<std::string>{"sftp://vault.example", "ftp://files.example:2121"}));

    config.SEARCHONLOCAL = false;
    config.SEARCHONFTP = false;
    request = IndexAnswerRequestFor({}, config);
    EXPECT_FALSE(request.localDrives);
    ASSERT_TRUE(request.ftpServers);
    EXPECT_TRUE(request.ftpServers->empty());
}

TEST_F(IndexAnswerTest, SftpFoldersFollowTheFtpMaskRule) {
    // The plain rule: "h.txt." is no name of an FTP file, though the enumeration rule of shares
    // and local folders lets a final dot match nothing.
    const auto rows = answer(masks("h.txt."));
    EXPECT_TRUE(rows.empty()) << *rows.begin();
}

TEST_F(IndexAnswerTest, TheSearchTextIsTestedOnFilesOfSharesAndFtpServersThroughTheOpener) {
    IndexAnswerRequest request = masks("*.txt");
    request.search.searchText = "contract";
    std::vector<std::string> opened;
    request.openRemote = [&](const std::string& folder, const DirEntry& entry, Status& status,
                             const CancelToken*) -> std::unique_ptr<ByteSource> {
        opened.push_back(folder + entry.name);
        if (entry.name == "f.txt") {
            status = Status::Error("access denied");
            return nullptr;
        }
        return std::make_unique<TextSource>(
            entry.name == "a.txt" || entry.name == "g.txt" ? "a CONTRACT of sale" : "a letter");
    };
    IndexAnswerSummary summary;
    EXPECT_EQ(answer(request, &summary),
              (std::set<std::string>{local("note.txt"), "\\\\pc1\\docs\\a.txt",
                                     "ftp://files.example/pub/g.txt"}));
    EXPECT_EQ(opened.size(), 7u); // every remote file that passed the masks, no local one
    EXPECT_EQ(summary.contentNotTested, 0);
    EXPECT_EQ(summary.contentUnreadable, 1);

    // Without an opener the remote files are counted, not answered.
    request.openRemote = {};
    EXPECT_EQ(answer(request, &summary), (std::set<std::string>{local("note.txt")}));
    EXPECT_EQ(summary.contentNotTested, 7);

    // Turned round, the text leaves out the files that hold it.
    request.search.textInclusive = false;
    EXPECT_EQ(answer(request), (std::set<std::string>{local("other.txt")}));
}

class IndexAnswerRunTest : public IndexAnswerTest {
protected:
    /// An index of `count` more files in one local folder.
    void manyFiles(int count) {
        std::vector<DirEntry> files;
        for (int i = 0; i < count; ++i)
            files.push_back(File("many" + std::to_string(i) + ".txt"));
        put("/many", "/many/", std::move(files));
    }
    IndexAnswerRun::Opener opener() {
        return [path = (dir.path() / "index.sqlite").string()](std::unique_ptr<IndexStore>& s) {
            return OpenSqliteIndex(path, s, 0);
        };
    }
};

TEST_F(IndexAnswerRunTest, EventsComeOnTheMainThreadInOrderWithTheLastSeenTimesOfTheirRows) {
    manyFiles(3000);
    EventLoopDispatcher dispatcher;
    RecordingSink sink;
    IndexAnswerRun run(dispatcher, sink);
    bool done = false;
    IndexAnswerSummary summary;
    std::size_t seenTimes = 0;
    bool seenBeforeRows = true;
    run.Start(
        opener(), masks("*.txt"),
        [&](const Status& status, const IndexAnswerSummary& s, bool stopped) {
            EXPECT_TRUE(dispatcher.OnMainThread());
            EXPECT_TRUE(status);
            EXPECT_FALSE(stopped);
            summary = s;
            done = true;
        },
        [&](const std::vector<std::int64_t>& seen) {
            EXPECT_TRUE(dispatcher.OnMainThread());
            // The times of a batch come before its rows, one for each row.
            seenBeforeRows = seenBeforeRows && seenTimes == sink.rows.size();
            seenTimes += seen.size();
            for (const auto t : seen)
                EXPECT_EQ(t, 1700000000);
        });
    EXPECT_TRUE(run.Running());
    dispatcher.WaitUntil([&] { return done; });
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(sink.rows.size(), 3009u);
    EXPECT_EQ(summary.files, 3009);
    EXPECT_EQ(seenTimes, sink.rows.size());
    EXPECT_TRUE(seenBeforeRows);
    EXPECT_EQ(sink.events.front(), "started");
    EXPECT_EQ(sink.events.back(), "finished");
    EXPECT_GT(sink.batches.size(), 1u); // in batches, not row by row nor all at once
}

TEST_F(IndexAnswerRunTest, StopEndsAnAnswerThatTheMainThreadHasNotTakenYet) {
    manyFiles(20000);
    EventLoopDispatcher dispatcher;
    RecordingSink sink;
    IndexAnswerRun run(dispatcher, sink);
    bool done = false;
    bool wasStopped = false;
    run.Start(opener(), masks("*.txt"),
              [&](const Status&, const IndexAnswerSummary&, bool stopped) {
                  wasStopped = stopped;
                  done = true;
              });
    // Nothing is taken before the stop: the answer waits after its first few batches.
    run.Stop();
    dispatcher.WaitUntil([&] { return done; });
    EXPECT_TRUE(wasStopped);
    EXPECT_TRUE(sink.stopped);
    EXPECT_LT(sink.rows.size(), 20000u);
    EXPECT_EQ(sink.events.back(), "finished");
}

TEST_F(IndexAnswerRunTest, AnAnswerDroppedMidwayTellsNothingMore) {
    manyFiles(20000);
    EventLoopDispatcher dispatcher;
    RecordingSink sink;
    bool finished = false;
    {
        IndexAnswerRun run(dispatcher, sink);
        run.Start(opener(), masks("*.txt"),
                  [&](const Status&, const IndexAnswerSummary&, bool) { finished = true; });
    } // stopped and joined here, its batches still queued
    dispatcher.RunPending();
    EXPECT_TRUE(sink.events.empty());
    EXPECT_FALSE(finished);
}

TEST_F(IndexAnswerRunTest, AnIndexThatCannotBeOpenedEndsTheAnswerWithItsMessage) {
    EventLoopDispatcher dispatcher;
    RecordingSink sink;
    IndexAnswerRun run(dispatcher, sink);
    bool done = false;
    Status result;
    run.Start(
        [](std::unique_ptr<IndexStore>&) {
            return Status::Error("The file index /x/index.sqlite is damaged");
        },
        masks("*.txt"),
        [&](const Status& status, const IndexAnswerSummary&, bool) {
            result = status;
            done = true;
        });
    dispatcher.WaitUntil([&] { return done; });
    EXPECT_FALSE(result);
    EXPECT_EQ(result.message(), "The file index /x/index.sqlite is damaged");
    EXPECT_TRUE(sink.events.empty());
}

} // namespace
} // namespace ferrisk
