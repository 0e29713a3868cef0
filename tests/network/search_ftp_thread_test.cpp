// The FTP worker in whole runs of the coordinator against a real FTP server on loopback:
// server order, walk order, masks, filter, content tests on fetched copies, links and hostile
// names, failed log-ons and stopping a transfer.
#include "network/ftp_walks.h"

#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/search_filters.h"
#include "catalogues/search_ftp.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/thread_rows.h"
#include "ftp_test_server.h"
#include "network/run_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <set>
#include <utime.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

/// What a run gave.
struct Outcome {
    std::vector<std::string> names;
    std::map<std::string, std::string> relevancy;
    std::vector<std::string> row; // Resource, Search progress, Files of the FTP worker
    std::vector<std::string> progressTexts;
};

class FtpSearch : public test::FtpServerTest {
protected:
    SearchRequest request; // the request of the next run
    void SetUp() override {
        test::FtpServerTest::SetUp();
        if (IsSkipped())
            return;
        config = std::make_unique<TConfig>(ConfigRole::ReadOnly);
        config->SEARCHONFTP = true;
        config->SEARCHONLOCAL = false;
        config->SEARCHOPTION = 1; // no share targets: the FTP worker is the whole run
    }

    /// A catalogue entry for the test server; returns its ID as a LISTFTP line.
    std::string store(const std::string& user, const std::string& password) {
        TSearchFTP servers;
        const RowChange added = servers.Add(server.Host(), user, password);
        EXPECT_TRUE(added.ok());
        return std::to_string(added.id);
    }

    /// Runs a search of the servers of `listFtp` (or of `explicitServers` when given).
    Outcome search(const std::vector<std::string>& listFtp, const std::string& masks,
                   const std::string& text = "", bool masksInclusive = true,
                   std::optional<std::vector<TSearchFTP::Server>> explicitServers = {},
                   const std::function<void(TThreadManager&)>& whileRunning = {}) {
        RunServices services;
        services.ftpWorker = [&](RunLink& m, const RunPlan& plan) -> std::unique_ptr<TRunThread> {
            if (explicitServers)
                return MakeFtpWorker(m, plan, *explicitServers);
            return MakeRunServices().ftpWorker(m, plan);
        };
        config->ListFtp = listFtp;
        TThreadManager manager(dispatcher, services);
        request.masks = SplitList(masks);
        request.masksInclusive = masksInclusive;
        request.searchText = text;
        request.textInclusive = textInclusive;
        request.fuzzy = fuzzy;
        ResultStore results;
        test::ThreadRows rows(results);
        manager.SetConfig(config.get());
        bool finished = false;
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        manager.Start(request, rows);
        if (whileRunning)
            whileRunning(manager);
        dispatcher.WaitUntil([&] { return finished; });
        dispatcher.RunPending();

        Outcome outcome;
        for (int row = 0; row < results.Count(); ++row) {
            outcome.names.push_back(results.Filename(row));
            outcome.relevancy[results.Filename(row)] = results.Relevancy(row);
            EXPECT_EQ(results.Attr(row), "");
        }
        EXPECT_EQ(rows.rows.size(), 1u) << "one FTP worker per run";
        if (!rows.rows.empty())
            outcome.row = rows.rows[0].Cells();
        outcome.progressTexts = rows.progressLog;
        EXPECT_TRUE(fs::is_empty(FtpTempPath())) << "every fetched copy is deleted";
        return outcome;
    }

    std::string url(const std::string& path) const { return "ftp://" + server.Host() + path; }

    std::vector<std::string> urls(std::initializer_list<const char*> paths) const {
        std::vector<std::string> out;
        for (const char* p : paths)
            out.push_back(url(p));
        return out;
    }

    EventLoopDispatcher dispatcher;
    std::unique_ptr<TConfig> config;
    bool textInclusive = true;
    bool fuzzy = false;
};

TEST_F(FtpSearch, WalksServersInOrderSkippingUnknownIdsAndFoldersInListingOrder) {
    file("readme.txt", "hello");
    file("pub/a.txt");
    file("pub/b.doc");
    file("zz/deep/c.txt");
    file("zz/e.txt");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    const Outcome run = search({"77", id, "not a number"}, "*.txt");
    // The server lists names sorted; subfolders are walked where they are listed.
    EXPECT_EQ(run.names, urls({"/pub/a.txt", "/readme.txt", "/zz/deep/c.txt", "/zz/e.txt"}));
    EXPECT_EQ(run.row, (std::vector<std::string>{url(""), "Stopped (Complete)", "4"}));
    ASSERT_FALSE(run.progressTexts.empty());
    EXPECT_EQ(run.progressTexts.front(), "Connecting...");
}

TEST_F(FtpSearch, ResultRowsCarryTheListingsSizeAndDate) {
    file("old.txt", "twelve bytes");
    // 5 March 2003, midday UTC: listed as "Mar 05  2003", a date without a time.
    const std::time_t when = 1046865600;
    utimbuf times{when, when};
    ASSERT_EQ(::utime((anon() / "old.txt").c_str(), &times), 0);
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    config->ListFtp = {id};
    EventLoopDispatcher& d = dispatcher;
    TThreadManager manager(d, MakeRunServices());
    request.masks = {"*.txt"};
    manager.SetConfig(config.get());
    bool finished = false;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    manager.Start(request);
    d.WaitUntil([&] { return finished; });
    const ResultStore& rows = manager.Results();
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.Filename(0), url("/old.txt"));
    EXPECT_EQ(rows.Size(0), 12);
    EXPECT_EQ(rows.Date(0), EncodeDate(2003, 3, 5));
    EXPECT_EQ(manager.TotalSize(), 12);
}

TEST_F(FtpSearch, MasksFollowThePlainRule) {
    for (const char* name : {"README", "README.txt", "a1.log", "b2.log", "c3.LOG", "notes.md"})
        file(name);
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    struct Case {
        const char* masks;
        bool inclusive;
        std::vector<std::string> expected;
    } cases[] = {
        {"*.*", true, {"/README.txt", "/a1.log", "/b2.log", "/c3.LOG", "/notes.md"}},
        {"README*;*.md", true, {"/README", "/README.txt", "/notes.md"}},
        {"[a-b]?.log", true, {"/a1.log", "/b2.log"}},
        {"[!a-b]*.log", true, {"/c3.LOG"}},
        {"*.log,*.txt", false, {"/README", "/notes.md"}},
        {"[ab*", true, {}},  // a malformed mask takes nothing
        {"[ab*", false, {}}, // ... also in exclusive mode
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected;
        for (const auto& p : c.expected)
            expected.push_back(url(p));
        EXPECT_EQ(search({id}, c.masks, "", c.inclusive).names, expected) << c.masks;
    }
}

TEST_F(FtpSearch, AFailedLogOnEndsOnlyThatServerAndIsShown) {
    dir.write("srv/alice/mine.txt", "x");
    file("open.txt");
    Serve();
    TSearchFTP::Server wrong{-1, server.Host(), "alice", "wrong"};
    TSearchFTP::Server alice{-1, server.Host(), "alice", "secret"};
    TSearchFTP::Server anonymous{-1, server.Host(), "anonymous", "me@example.com"};

    Outcome run = search({}, "*.txt", "", true, std::vector{wrong, anonymous});
    EXPECT_EQ(run.names, urls({"/open.txt"}));
    EXPECT_EQ(run.row.at(1), "Stopped (Can't connect to ftp server: " + url("") +
                                 ": the server refused the log-on of alice (user name or "
                                 "password not accepted))");

    run = search({}, "*.txt", "", true, std::vector{alice});
    EXPECT_EQ(run.names, urls({"/mine.txt"}));
    EXPECT_EQ(run.row.at(1), "Stopped (Complete)");
}

TEST_F(FtpSearch, LinksAndDotEntriesAreNeitherWalkedNorSearched) {
    file("real.txt");
    file("sub/inner.txt");
    fs::create_symlink("real.txt", anon() / "link.txt");
    fs::create_directory_symlink(".", anon() / "sub" / "loop");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    EXPECT_EQ(search({id}, "*.txt").names, urls({"/real.txt", "/sub/inner.txt"}));
}

// A server's listing may hold names that climb out of the folder: "../../x", "..", "." and
// "/etc/evil". None is walked or fetched, no result names them, and nothing is written
// anywhere but into the temporary folder (where every copy is deleted again).
TEST_F(FtpSearch, HostileNamesWriteNothingOutsideTheTemporaryFolder) {
    file("x", "needle at the root");
    file("hostile/inner.txt", "needle inside");
    file("hostile/up/deeper.txt", "needle deeper");
    Serve(0, true);
    const std::string id = store("anonymous", DefaultAnonymousPassword);

    auto snapshot = [&] {
        std::set<std::string> paths;
        for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
            if (entry.path().string().find("/srv/") == std::string::npos &&
                entry.path().filename() != "ftp-server.log")
                paths.insert(entry.path().string());
        return paths;
    };
    const auto before = snapshot();
    const Outcome run = search({id}, "*", "needle");
    EXPECT_EQ(run.names, urls({"/hostile/inner.txt", "/hostile/up/deeper.txt", "/x"}));
    EXPECT_EQ(snapshot(), before);
    // The name that cannot be fetched is the one file not searched.
    EXPECT_EQ(run.row.at(1), "Stopped (Complete, 1 file not searched)");
}

// A file listed as 6 bytes streamed 3 GB into FTPTEMP: a copy may exceed the listed size by a
// small margin only; beyond it the file is skipped and its partial copy removed.
TEST_F(FtpSearch, AServerThatSendsMoreThanItListedFillsNoDisk) {
    file("hostile/liar.txt", std::string(3 << 20, 'x') + "needle");
    file("hostile/honest.txt", "needle");
    Serve(0, true);
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    const Outcome run = search({id}, "*.txt", "needle");
    EXPECT_EQ(run.names, urls({"/hostile/honest.txt"}));
    EXPECT_EQ(run.row.at(1), "Stopped (Complete, 1 file not searched)"); // the liar
}

TEST_F(FtpSearch, ContentTestsRunOnFetchedCopies) {
    file("hit.txt", "a NEEDLE in a haystack");
    file("miss.txt", "nothing to see");
    file("my docs/\xC3\xBC ber.txt", "needle with blanks and umlauts in the path");
    file("fox.txt", "the quick brown fox jumps over the lazy dog");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    struct Case {
        const char* text;
        bool inclusive, fuzzy;
        std::vector<std::string> expected;
    } cases[] = {
        {"needle", true, false, {"/hit.txt", "/my docs/\xC3\xBC ber.txt"}},
        {"needle", false, false, {"/fox.txt", "/miss.txt"}},
        {"needle", false, true, {"/fox.txt", "/miss.txt"}}, // exclusive ignores fuzzy
        {"quick brown fox", true, true, {"/fox.txt"}},
        {"   ", true, false, {"/fox.txt", "/hit.txt", "/miss.txt", "/my docs/\xC3\xBC ber.txt"}},
    };
    config->MINSIMILARITY = 50;
    for (const auto& c : cases) {
        textInclusive = c.inclusive;
        fuzzy = c.fuzzy;
        std::vector<std::string> expected;
        for (const auto& p : c.expected)
            expected.push_back(url(p));
        const Outcome run = search({id}, "*.txt", c.text);
        EXPECT_EQ(run.names, expected) << c.text << " inclusive " << c.inclusive;
        for (const auto& name : run.names) {
            const std::string& r = run.relevancy.at(name);
            if (c.fuzzy && c.inclusive)
                EXPECT_TRUE(!r.empty() && r.back() == '%') << r;
            else
                EXPECT_EQ(r, "");
        }
    }
}

// A name with a control character cannot be fetched (libcurl refuses it in a path): it used
// to end the folder's walk, and with it the server's search. Now it skips only itself.
TEST_F(FtpSearch, ANameThatCannotBeFetchedSkipsOnlyItself) {
    file("a\x01"
         "bad.txt",
         "needle");
    file("b\x02"
         "dir/inside.txt",
         "needle");
    file("c good.txt", "needle");
    file("sub/d.txt", "needle");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    const Outcome run = search({id}, "*.txt", "needle");
    EXPECT_EQ(run.names, urls({"/c good.txt", "/sub/d.txt"}));
    EXPECT_EQ(run.row.at(1), "Stopped (Complete, 1 file not searched)");
}

// "report  final.txt" was taken as "report final.txt", and its neighbour of that name was
// fetched and tested instead: names keep every blank the listing gives.
TEST_F(FtpSearch, NamesKeepTheirBlanks) {
    file("report  final.txt", "the needle");
    file("report final.txt", "nothing");
    file(" lead.txt", "a needle");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    EXPECT_EQ(search({id}, "*.txt", "needle").names, urls({"/ lead.txt", "/report  final.txt"}));
}

// Copies used to be named after the remote file, so a file of that name in FTPTEMP (another
// run's copy, or a planted link) was overwritten or written through.
TEST_F(FtpSearch, TemporaryCopiesAreNeverNamedAfterTheRemoteFile) {
    file("readme.txt", "needle");
    file("a.txt", "needle");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    const fs::path outside = dir.write("outside.txt", "keep me");
    dir.write((fs::path(FtpTempPath()) / "readme.txt").lexically_relative(dir.path()).string(),
              "another run's copy");
    fs::create_symlink(outside, fs::path(FtpTempPath()) / "a.txt");

    RunServices services = MakeRunServices();
    config->ListFtp = {id};
    TThreadManager manager(dispatcher, services);
    request.masks = {"*.txt"};
    request.searchText = "needle";
    manager.SetConfig(config.get());
    bool finished = false;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    manager.Start(request);
    dispatcher.WaitUntil([&] { return finished; });
    EXPECT_EQ(manager.FoundCount(), 2);
    EXPECT_EQ(test::readFile(fs::path(FtpTempPath()) / "readme.txt"), "another run's copy");
    EXPECT_EQ(test::readFile(outside), "keep me");
}

TEST_F(FtpSearch, TheActiveFilterTestsSizeAndDateButNoAttributes) {
    file("small.txt", "1234");
    file("large.txt", "123456789");
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    auto storeFilter = [](const std::function<void(TSearchFilters&)>& set) {
        TSearchFilters filters;
        filters.Reset();
        set(filters);
        const RowChange added = filters.AppendCurrent();
        EXPECT_TRUE(added.ok());
        return added.id;
    };
    struct Case {
        const char* what;
        std::int32_t filterId;
        std::vector<std::string> expected;
    } cases[] = {
        {"size below 5 bytes",
         storeFilter([](TSearchFilters& f) {
             f.FILTER_FILESIZESEL = true;
             f.FILTER_FILEML = false;
             f.FILTER_FILESIZE = 5;
         }),
         {"/small.txt"}},
        {"only an attribute criterion",
         storeFilter([](TSearchFilters& f) {
             f.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, true);
         }),
         {}},
        {"size and an attribute",
         storeFilter([](TSearchFilters& f) {
             f.FILTER_FILESIZESEL = true;
             f.FILTER_FILEML = true;
             f.FILTER_FILESIZE = 5;
             f.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, true);
         }),
         {"/large.txt"}},
        {"a filter that is no longer stored", 999, {"/large.txt", "/small.txt"}},
    };
    for (const auto& c : cases) {
        config->ACTIVEFILTERID = c.filterId;
        std::vector<std::string> expected;
        for (const auto& p : c.expected)
            expected.push_back(url(p));
        EXPECT_EQ(search({id}, "*.txt").names, expected) << c.what;
    }
}

/// Bytes the allocator has handed out and not got back: every arena, and the blocks it maps
/// on their own (such as the whole text of a big listing).
std::size_t heapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Three levels of folders whose listings have 40,000 lines (2.8 MB) each, above a folder whose
// listing the server holds back: while the walker waits for it, everything the levels above
// keep alive is in memory, and is measured. The text and the lines of every listing used to
// stay until its folder was done (about 13 MB a level here, 360 MB for a listing of 59 MB);
// now a level keeps only the entries its walk still needs, each in its compact form: nothing
// of the invented files the masks do not take, and 64 bytes for each one they take.
TEST_F(FtpSearch, BigListingsKeepOnlyCompactEntriesWhileTheWalkGoesDeeper) {
    constexpr std::size_t kLines = 40000;
    constexpr std::size_t kListingBytes = kLines * 69; // of each padded listing
    file("pad1/pad2/pad3/hold/found.txt", "x");
    const fs::path release = dir.path() / "release";
    const fs::path reached = dir.path() / "release.reached";
    test::FtpTestServer::Options options;
    options.pad = static_cast<int>(kLines);
    options.hold = release.string();
    Serve(options);
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    if (heapInUse() == 0)
        GTEST_SKIP() << "the allocator does not report its use";
    struct Case {
        const char* masks;
        std::size_t mostKept; // bytes the three levels may keep while the walk is below them
        std::size_t found;
    } cases[] = {
        {"*.txt", kListingBytes / 4, 1},
        {"*.txt;*.dat", 3 * kListingBytes, 1 + 3 * kLines},
    };
    for (const auto& c : cases) {
        fs::remove(release);
        fs::remove(reached);
        const std::size_t before = heapInUse();
        std::size_t during = 0;
        const Outcome run = search({id}, c.masks, "", true, {}, [&](TThreadManager&) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            dispatcher.WaitUntil([&] {
                return fs::exists(reached) || std::chrono::steady_clock::now() > deadline;
            });
            during = heapInUse();
            dir.write("release", "go");
        });
        ASSERT_GT(during, 0u) << "the walk never reached the held folder";
        const std::size_t kept = during > before ? during - before : 0;
        std::printf("[          ] %s: %zu bytes kept above the held folder\n", c.masks, kept);
        EXPECT_LT(kept, c.mostKept) << c.masks;
        EXPECT_EQ(run.names.size(), c.found) << c.masks;
        EXPECT_EQ(run.row.at(1), "Stopped (Complete)");
    }
}

TEST_F(FtpSearch, StopAbortsATransferInTheMiddle) {
    {
        std::ofstream big(anon() / "big.bin", std::ios::binary);
        big.seekp((64 << 20) - 1);
        big.put('\0');
    }
    file("later.bin", "needle");
    Serve(256 * 1024);
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    // The server logs the start of each download; the file streams to the content test, so
    // nothing is written to the temporary folder meanwhile.
    auto transferStarted = [&] {
        return test::readFile(dir.path() / "ftp-server.log").find("big.bin started") !=
               std::string::npos;
    };
    const Outcome run = search({id}, "*.bin", "needle", true, {}, [&](TThreadManager& manager) {
        dispatcher.WaitUntil(transferStarted);
        EXPECT_TRUE(fs::is_empty(FtpTempPath()));
        manager.Stop();
    });
    EXPECT_TRUE(run.names.empty()); // big.bin is not tested, later.bin not even fetched
    EXPECT_EQ(run.row.at(1), "Stopped (stopped by the user)");
}

// An archive on an FTP server is fetched as any file whose content is tested, and searched as a
// folder: its entries' rows are the server's address, "|" and the entry; no copy stays behind.
TEST_F(FtpSearch, EntriesOfArchivesOnAServerAreSearched) {
    for (const char* name : {"plain.zip", "nested.zip", "plain.tar.gz"})
        file(std::string("arch/") + name,
             test::readFile(test::fixture(std::string("archives/") + name)));
    Serve();
    const std::string id = store("anonymous", DefaultAnonymousPassword);
    const Outcome run = search({id}, "*.txt", "hidden NEEDLE");
    EXPECT_EQ(run.names, urls({"/arch/nested.zip|inner.tar.gz|deep/inner.txt",
                               "/arch/plain.tar.gz|docs/hello.txt",
                               "/arch/plain.zip|docs/hello.txt"}));
}

} // namespace
} // namespace ferrisk
