// The run coordinator and the local walker: queueing, worker limits, post-order walks, mask
// passes, the excluding list, discovery hand-over, progress texts and stopping.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/network_enumerator.h"
#include "engine/run/run_texts.h"
#include "engine/run/thread_manager.h"
#include "engine/walk/share_client.h"
#include "memory_byte_source.h"
#include "support/test_support.h"
#include "support/thread_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>
#include <sys/stat.h>
#include <utime.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

/// Records what the window would show of a run.
using RecordingObserver = test::ThreadRows;

/// A network of workgroups and computers, as discovery would find it.
class FakeNetwork : public NetworkEnumerator {
public:
    // Entries keyed by the remoteName of their container. Because operator[] is used, an unknown
    // container enumerates as empty.
    std::map<std::string, std::vector<NetResource>> levels; // "" is the top level
    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken*) override {
        entries = levels[container ? container->remoteName : ""];
        return Status::Ok();
    }
};

// Each test builds its own manager on the fixture's dispatcher and configuration. request keeps
// its fields between runs within a test.
class Coordinator : public ::testing::Test {
protected:
    SearchRequest request; // the request of the next run
    /// Runs the coordinator to its end and returns the Filename column of its rows in order.
    std::vector<std::string> run(TThreadManager& manager) {
        int finished = 0;
        manager.SetConfig(&config);
        manager.OnFinished = [&](TThreadManager&, const std::string& size) {
            ++finished;
            sizeText = size;
        };
        start(manager);
        dispatcher.WaitUntil([&] { return finished > 0; });
        dispatcher.RunPending();
        EXPECT_EQ(finished, 1);
        EXPECT_FALSE(manager.Running());
        std::vector<std::string> names;
        const ResultStore& results = shown ? shown->Table() : manager.Results();
        for (int row = 0; row < results.Count(); ++row)
            names.push_back(results.Filename(row));
        return names;
    }

    // A fresh manager each call. SplitList turns the typed list, such as "*.TXT, *.doc", into
    // separate masks, and only the tree root is searched.
    std::vector<std::string> searchTree(const std::string& masks, bool inclusive = true) {
        TThreadManager manager(dispatcher);
        request.masks = SplitList(masks);
        request.masksInclusive = inclusive;
        request.onlySelected = true;
        request.selectedResources = {root()};
        return run(manager);
    }

    /// Makes the next run report to `observer`, as the window's runs do; its rows go to the
    /// observer's table.
    void showIn(TThreadManager&, RecordingObserver& observer) { shown = &observer; }
    /// Starts the request, shown in the observer of showIn if there is one.
    void start(TThreadManager& manager) {
        if (shown)
            manager.Start(request, *shown);
        else
            manager.Start(request);
    }

    std::string root() const { return (dir.path() / "tree").string(); }
    // Expected Filename values use "/" joins, as the local walker reports them.
    std::string at(const std::string& relative) const { return root() + "/" + relative; }
    void file(const std::string& relative, const std::string& content = "x") const {
        dir.write("tree/" + relative, content);
    }

    test::TempDir dir;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure(); // before the configuration loads its tables
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
    RecordingObserver* shown = nullptr;
    std::string sizeText;
};

TEST_F(Coordinator, WalksPostOrderInNameOrderIgnoringCase) {
    for (const char* f : {"a.txt", "Z.txt", "B/b1.txt", "B/C/c.txt", "d/d.txt", "d/skip.doc"})
        file(f);
    EXPECT_EQ(searchTree("*.txt"), (std::vector<std::string>{at("B/C/c.txt"), at("B/b1.txt"),
                                                            at("d/d.txt"), at("a.txt"),
                                                            at("Z.txt")}));
}

// Inclusive masks run one pass each, in order. "*.txt;a*" gives a.txt and report.txt from the
// first pass, and the second adds only a.txt.log because a.txt was already reported. Exclusive
// masks keep files that match none of them, ignoring case: "*.TXT, *.doc" leaves a.txt.log and
// b.log.
TEST_F(Coordinator, MaskPassesNeverReportAFileTwice) {
    for (const char* f : {"report.txt", "a.txt", "a.txt.log", "b.log", "x.doc"})
        file(f);
    struct Case {
        std::string masks;
        bool inclusive;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.txt;a*", true, {"a.txt", "report.txt", "a.txt.log"}},
        {"*.*", true, {"a.txt", "a.txt.log", "b.log", "report.txt", "x.doc"}},
        {"*.txt;*.log", false, {"x.doc"}},
        {"*.TXT, *.doc", false, {"a.txt.log", "b.log"}},
        {"[ab*", false, {}}, // a malformed mask ends the pass over the folder
        {"", true, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const auto& name : c.expected)
            expected.push_back(at(name));
        EXPECT_EQ(searchTree(c.masks, c.inclusive), expected) << c.masks;
    }
}

// The text matches ignoring case (NEEDLE), and the needle sits after 40000 bytes of deep.txt. The
// totals cover the two found files: 40006 + 16 = 40022 bytes, shown as "39 KB" (40022 / 1024 ≈
// 39.08).
TEST_F(Coordinator, TestsContentAfterTheFilterAndKeepsTheTotals) {
    file("hit.txt", "some NEEDLE here");
    file("miss.txt", "nothing");
    file("sub/deep.txt", std::string(40000, 'x') + "needle");
    TThreadManager manager(dispatcher);
    request.masks = {"*.txt"};
    request.searchText = "needle";
    request.onlySelected = true;
    request.selectedResources = {root()};
    EXPECT_EQ(run(manager), (std::vector<std::string>{at("sub/deep.txt"), at("hit.txt")}));
    EXPECT_EQ(manager.FoundCount(), 2);
    EXPECT_EQ(manager.TotalSize(), 40006 + 16);
    EXPECT_EQ(sizeText, "39 KB");

    // The same request with the text made exclusive keeps only the file without it.
    request.textInclusive = false;
    EXPECT_EQ(run(manager), (std::vector<std::string>{at("miss.txt")}));
}

// The folder link is not followed, so no row comes from it; inside.txt is found through the real
// folder. The file link is reported as a file. A leading dot gives the attribute H, and a file
// without owner write permission gives R.
TEST_F(Coordinator, RecordsDateAttributesAndSkipsFolderLinks) {
    file("odd.txt");
    file(".hidden.txt");
    file("ro.txt");
    file("target/inside.txt");
    fs::create_directory_symlink(at("target"), at("link-to-folder"));
    fs::create_symlink(at("odd.txt"), at("link-to-file.txt"));
    fs::permissions(at("ro.txt"), fs::perms::owner_write, fs::perm_options::remove);
    // 2026-03-05 14:07:09 local time: file dates keep even seconds.
    const std::time_t when = ToTimeT(EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9));
    // Sets both access and modification time to the same moment.
    utimbuf times{when, when};
    ASSERT_EQ(::utime(at("odd.txt").c_str(), &times), 0);

    TThreadManager manager(dispatcher);
    request.masks = {"*.*"};
    request.onlySelected = true;
    request.selectedResources = {root()};
    const auto names = run(manager);
    EXPECT_EQ(names, (std::vector<std::string>{at("target/inside.txt"), at(".hidden.txt"),
                                               at("link-to-file.txt"), at("odd.txt"),
                                               at("ro.txt")}));
    const ResultStore& rows = manager.Results();
    std::map<std::string, std::string> attr;
    int odd = -1;
    for (int row = 0; row < rows.Count(); ++row) {
        attr[rows.Filename(row)] = rows.Attr(row);
        if (rows.Filename(row) == at("odd.txt"))
            odd = row;
    }
    EXPECT_EQ(attr[at(".hidden.txt")], "H");
    EXPECT_EQ(attr[at("ro.txt")], "R");
    EXPECT_EQ(attr[at("odd.txt")], "");
    ASSERT_GE(odd, 0);
    EXPECT_EQ(rows.Date(odd), EncodeDate(2026, 3, 5));
    // The odd second 9 is kept as 8.
    EXPECT_EQ(FormatTimeHMS(rows.Time(odd).value_or(-1)), "14:07:08");
}

// SEARCHOPTION 2 makes ListComputers an excluding list. "/SECRET/" matches both Secret and secret
// whatever their case, and the files of secret/deeper are skipped as well.
TEST_F(Coordinator, ExcludingListSkipsTheFilesOfMatchingFolders) {
    file("keep.txt");
    file("Secret/s.txt");
    file("secret/deeper/t.txt");
    file("other/u.txt");
    config.SEARCHOPTION = 2;
    config.ListComputers = {"/SECRET/"};
    EXPECT_EQ(searchTree("*.txt"), (std::vector<std::string>{at("other/u.txt"), at("keep.txt")}));
}

// The filter keeps files smaller than 1 KB: 1023 bytes pass, 1024 do not. AppendCurrent stores the
// current filter settings and returns the new id, which becomes the active filter once loaded.
TEST_F(Coordinator, AnActiveFilterRejectsFilesBeforeTheirContentIsRead) {
    file("small.txt", std::string(1023, 'a'));
    file("exact.txt", std::string(1024, 'a'));
    config.Filters.Reset();
    config.Filters.FILTER_FILESIZESEL = true;
    config.Filters.FILTER_FILEML = false; // smaller than
    config.Filters.FILTER_FILESIZE = 1;
    config.Filters.FILTER_FEILESIZENAME = 1; // KB
    const auto id = config.Filters.AppendCurrent();
    ASSERT_TRUE(id.ok());
    config.ACTIVEFILTERID = id.id;
    ASSERT_TRUE(config.LoadActiveFilter());
    EXPECT_EQ(searchTree("*.txt"), (std::vector<std::string>{at("small.txt")}));

    // A filter deleted meanwhile: the run has no active filter, so every file passes.
    config.Filters.DeleteRow(id.id);
    // The result is not checked: loading a deleted filter leaves the run without an active filter.
    config.LoadActiveFilter();
    EXPECT_EQ(searchTree("*.txt").size(), 2u);
}

// SEARCHOPTION 1 makes ListComputers the targets. In an address range the last field is the last
// address: "192;168;0;1;3" queues .1, .2 and .3, while "192;168;0;5;4" queues none. That gives
// four rows in the order listed. A thread limit of 0 still lets the run finish.
TEST_F(Coordinator, QueuesAddressRangesInOrderAndRunsWithAZeroThreadLimit) {
    config.SEARCHOPTION = 1;
    config.THREADSCOUNT = 0;
    config.ListComputers = {"192;168;0;1;3", "192;168;0;5;4", "\\\\PC9"};
    RecordingObserver observer;
    TThreadManager manager(dispatcher);
    showIn(manager, observer);
    run(manager);
    ASSERT_EQ(observer.rows.size(), 4u);
    const char* targets[] = {"\\\\192.168.0.1", "\\\\192.168.0.2", "\\\\192.168.0.3", "\\\\PC9"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(observer.rows[i].resource, targets[i]);
        // No SMB access in this run: every computer ends without shares.
        EXPECT_EQ(observer.rows[i].progress, "Stopped (Shared resources not found)");
    }
    EXPECT_EQ(TargetsQueuedText(observer.queued, observer.discovered), "Searching files...");
    EXPECT_EQ(ActiveThreadsText(observer.activeWorkers), "Active threads: 0");
    EXPECT_EQ(observer.queued, 4);
    EXPECT_EQ(observer.foldersEnded, 4);
}

// The only range is empty, so the run finishes with no rows and a size text of "0".
TEST_F(Coordinator, EmptyRangeEndsTheRunAtOnce) {
    config.SEARCHOPTION = 1;
    config.ListComputers = {"192;168;0;5;4"};
    TThreadManager manager(dispatcher);
    request.masks = {"*.*"};
    EXPECT_TRUE(run(manager).empty());
    EXPECT_EQ(sizeText, "0");
}

// Discovery walks each container before the next: ALPHA's PC1 and PC2, then BETA's pc3 and PC4.
// Share entries are not queued as computers. pc3 is left out by the excluding entry "\\\\PC3"
// ignoring case, but it is still counted among the 4 computers found.
TEST_F(Coordinator, DiscoveryQueuesComputersDepthFirstAndHonoursTheExcludingList) {
    FakeNetwork* network = nullptr;
    RunServices services;
    services.networkEnumerator = [&network] {
        auto n = std::make_unique<FakeNetwork>();
        network = n.get();
        n->levels[""] = {{NetResource::Network, "Microsoft Windows Network"}};
        n->levels["Microsoft Windows Network"] = {{NetResource::Domain, "ALPHA"},
                                                  {NetResource::Domain, "BETA"}};
        n->levels["ALPHA"] = {{NetResource::Server, "\\\\PC1"},
                              {NetResource::Server, "\\\\PC2"},
                              {NetResource::Share, "\\\\PC2\\ignored"}};
        n->levels["BETA"] = {{NetResource::Server, "\\\\pc3"}, {NetResource::Server, "\\\\PC4"}};
        return n;
    };
    config.SEARCHOPTION = 2;
    config.ListComputers = {"\\\\PC3"};
    RecordingObserver observer;
    TThreadManager manager(dispatcher, services);
    showIn(manager, observer);
    run(manager);
    std::vector<std::string> started;
    for (const auto& row : observer.rows)
        started.push_back(row.resource);
    EXPECT_EQ(started, (std::vector<std::string>{"\\\\PC1", "\\\\PC2", "\\\\PC4"}));
    EXPECT_EQ(TargetsQueuedText(observer.queued, observer.discovered),
              "Found 4 computers, searching files...");
}

/// An FTP worker stand-in that ends when told, to check the worker slot it takes.
class WaitingWorker : public TRunThread {
public:
    explicit WaitingWorker(RunLink& m) : TRunThread(m, Kind::Ftp) {}

protected:
    void Execute() override {
        while (!Terminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ErrorText = "Can't connect to ftp server";
    }
};

// SEARCHONFTP with no computers listed starts the FTP worker alone. It occupies a worker slot
// straight after Start, and the run cannot finish while it waits. Stop must end it and finish the
// run exactly once.
TEST_F(Coordinator, FtpWorkerCountsAsAWorkerAndStopEndsTheRunOnce) {
    RunServices services;
    services.ftpWorker = [](RunLink& m, const RunPlan&) {
        return std::make_unique<WaitingWorker>(m);
    };
    config.SEARCHONFTP = true;
    config.SEARCHOPTION = 1;
    RecordingObserver observer;
    TThreadManager manager(dispatcher, services);
    showIn(manager, observer);
    manager.SetConfig(&config);
    int finished = 0;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { ++finished; };
    start(manager);
    EXPECT_EQ(manager.ActiveWorkers(), 1);
    dispatcher.WaitUntil([&] { return manager.ThreadCount() == 1; }); // the FTP worker alone
    EXPECT_EQ(finished, 0);
    manager.Stop();
    dispatcher.WaitUntil([&] { return finished > 0; });
    dispatcher.RunPending();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(observer.rows.at(0).progress, "Stopped (Can't connect to ftp server)");
}

// 900 files, listed three times as targets. The search text makes every file be read. Stop is
// called straight after Start, and the run must still finish once, leaving no thread.
TEST_F(Coordinator, StopEndsALongWalkPromptly) {
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 30; ++f)
            file("d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", "abc");
    TThreadManager manager(dispatcher);
    request.masks = {"*.*"};
    request.searchText = "zzz";
    request.onlySelected = true;
    request.selectedResources = {root(), root(), root()};
    manager.SetConfig(&config);
    int finished = 0;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { ++finished; };
    start(manager);
    manager.Stop();
    dispatcher.WaitUntil([&] { return finished > 0; });
    dispatcher.RunPending();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(manager.ThreadCount(), 0);
}

// Two ways a sink stops a run. In one, the rows' answer is Stop from the start. In the other, the
// sink asks for listings and answers Stop to the first folder listed. Either way the reason must
// reach the sink's totals, the outcome text and the row's progress.
TEST_F(Coordinator, ASinkThatAnswersStopEndsTheRunWithItsReason) {
    for (int i = 0; i < 40; ++i)
        file("f" + std::to_string(100 + i) + "/x.txt");
    /// Answers Stop to the rows or to the first folder listed (on a walker's thread).
    class StoppingSink : public RecordingObserver {
    public:
        explicit StoppingSink(bool onListing) : onListing_(onListing) {
            if (!onListing)
                answer = SinkAnswer::Stop("the disk is full");
        }
        bool WantsListings() const override { return onListing_; }
        SinkAnswer FolderListed(const FolderListing&) override {
            ++listed;
            return SinkAnswer::Stop("the index is damaged");
        }
        // Atomic because FolderListed runs on a walker's thread.
        std::atomic<int> listed{0};

    private:
        bool onListing_;
    };
    for (const bool onListing : {false, true}) {
        SCOPED_TRACE(onListing ? "on a listing" : "on rows");
        const std::string why = onListing ? "the index is damaged" : "the disk is full";
        StoppingSink sink(onListing);
        TThreadManager manager(dispatcher);
        request.masks = {"*.txt"};
        request.onlySelected = true;
        request.selectedResources = {root()};
        showIn(manager, sink);
        (void)run(manager);
        // The worker was ended by the stop (a walk searched to its end says "Complete").
        EXPECT_TRUE(sink.totals.stopped);
        EXPECT_EQ(sink.totals.stoppedBecause, why);
        EXPECT_EQ(manager.Outcome().Text(), "Stopped: " + why);
        ASSERT_EQ(sink.rows.size(), 1u);
        EXPECT_EQ(sink.rows[0].progress, "Stopped (" + why + ")");
        // The sink dies at the end of this iteration, so the fixture must not keep a pointer to
        // it.
        shown = nullptr;
    }
}

TEST_F(Coordinator, SpecialFilesAreNeverOpenedForTheirContent) {
    file("a.txt", "needle");
    // The FIFO's name matches "*.txt", yet it must not appear among the rows.
    ASSERT_EQ(::mkfifo(at("pipe.txt").c_str(), 0600), 0);
    TThreadManager manager(dispatcher);
    request.masks = {"*.txt"};
    request.searchText = "needle";
    request.onlySelected = true;
    request.selectedResources = {root()};
    // Opening the FIFO for reading would wait for a writer for ever.
    EXPECT_EQ(run(manager), (std::vector<std::string>{at("a.txt")}));
}

TEST_F(Coordinator, UnreadableFoldersAreSkipped) {
    // The tree lies where any user may enter, so that a walk as nobody can reach it.
    const test::TempDir shared(test::TempDir::Access::OpenToAll);
    shared.write("tree/open/a.txt", "x");
    shared.write("tree/closed/b.txt", "x");
    const std::string top = (shared.path() / "tree").string();
    fs::permissions(top + "/closed", fs::perms::none);
    request.masks = {"*.txt"};
    request.onlySelected = true;
    request.selectedResources = {top};
    // Returns the names as newline-separated text, so the same walk can hand its result back as a
    // child process's output.
    auto walk = [&] {
        TThreadManager manager(dispatcher);
        std::string names;
        for (const std::string& name : run(manager))
            names += name + "\n";
        return names;
    };
    std::string found;
    if (::geteuid() == 0) {
        // Root reads every folder whatever its permission bits: the walk runs in a child
        // process as the user nobody.
        const test::ChildOutcome child = test::RunAsNobody(walk);
        ASSERT_TRUE(child.ran) << child.output;
        found = child.output;
    } else {
        found = walk();
    }
    EXPECT_EQ(found, top + "/open/a.txt\n");
}

/// A share with one folder: a small file that holds the text and a long file whose bytes come
/// slowly until the test releases them.
class SlowFileShare : public ShareClient {
public:
    // Only the folder "\\\\PC\\docs\\" lists anything: two entries of 100 bytes each, in name
    // order. found.txt opens to text holding the needle. Any other file opens to Slow, which
    // yields 64 'x' bytes every 5 ms until released, then 0 bytes with no error, and reports no
    // size.
    explicit SlowFileShare(std::atomic<bool>& released) : released_(released) {}
    void Connect(const std::string&, const std::string&, const std::string&) override {}
    Status EnumShares(const std::string&, std::vector<std::string>&, const CancelToken*) override {
        return Status::Ok();
    }
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken*) override {
        entries.clear();
        if (folder == "\\\\PC\\docs\\")
            for (const char* name : {"a found.txt", "b long.img"}) {
                DirEntry entry;
                entry.name = name;
                entry.size = 100;
                entries.push_back(entry);
            }
        return Status::Ok();
    }
    std::unique_ptr<ByteSource> Open(const std::string& path, Status&) override {
        if (path.ends_with("found.txt"))
            return std::make_unique<test::MemoryByteSource>("the needle");
        class Slow : public ByteSource {
        public:
            explicit Slow(std::atomic<bool>& released) : released_(released) {}
            ReadResult Read(std::span<char> buffer) override {
                if (released_)
                    return {0, Status::Ok()};
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::fill_n(buffer.begin(), 64, 'x');
                return {64, Status::Ok()};
            }
            std::optional<std::int64_t> Size() const override { return std::nullopt; }

        private:
            std::atomic<bool>& released_;
        };
        return std::make_unique<Slow>(released_);
    }

private:
    std::atomic<bool>& released_;
};

// The local lambda shown is separate from the fixture's shown pointer. It waits until the first
// file's row is appended and the row's progress shows the folder, while the long file is still
// being read. giveUp bounds the wait at 20 s, so a hang fails the test instead. After release the
// long file ends without the needle, so the row count stays at one.
TEST_F(Coordinator, ALongFileDoesNotHoldBackTheRowsFoundBeforeIt) {
    std::atomic<bool> released{false};
    RunServices services;
    services.shareClient = [&] { return std::make_unique<SlowFileShare>(released); };
    RecordingObserver observer;
    TThreadManager manager(dispatcher, services);
    showIn(manager, observer);
    request.masks = {"*.*"};
    request.searchText = "needle";
    request.onlySelected = true;
    request.selectedResources = {"\\\\PC\\docs"};
    manager.SetConfig(&config);
    int finished = 0;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { ++finished; };
    start(manager);
    // While the long file is still being read, the row of the first file and the folder being
    // searched are shown.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto shown = [&] {
        return observer.appended == 1 && !observer.rows.empty() &&
               observer.rows[0].progress == "\\\\PC\\docs\\";
    };
    dispatcher.WaitUntil([&] { return shown() || std::chrono::steady_clock::now() > giveUp; });
    EXPECT_TRUE(shown());
    EXPECT_EQ(finished, 0);
    released = true;
    dispatcher.WaitUntil([&] { return finished > 0; });
    dispatcher.RunPending();
    EXPECT_EQ(observer.appended, 1);
}

} // namespace
} // namespace ferrisk
