// Discovery, the network tree and ferrisk-cli against a real Windows network: six Samba hosts
// with nmbd in two workgroups, in network namespaces that the tests create (root only).
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "cli_process.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "memory_tree.h"
#include "netbios_lab.h"
#include "network/network_list_thread.h"
#include "network/network_table.h"
#include "network/smb_network_enumerator.h"
#include "network/smb_share_client.h"
#include "support/thread_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ferrisk {
namespace {

using test::MemoryTree;
using test::NetbiosLab;

// Each test runs against the one lab this process shares: SetUp skips when the machine lacks what
// the lab needs, fails when the lab did not start, and moves the test thread into the lab's client
// namespace. Members are initialized in declaration order, so dir_ exists before HOME and
// XDG_DATA_HOME point into it, and DataFolder::Ensure runs only after both are set.
class NetworkLab : public ::testing::Test {
protected:
    // Fields persist from one run to the next within a test, so each test sets the masks it needs
    // before starting.
    SearchRequest request; // the request of the next run
    void SetUp() override {
        // The skip check comes first, so a machine without Samba, nmbd or ip never tries to start
        // the lab.
        if (const std::string reason = NetbiosLab::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        std::string error;
        // Only the first test of the process starts the lab; later tests get the same pointer, or
        // null with the same error if the start failed.
        lab_ = NetbiosLab::Get(error);
        ASSERT_NE(lab_, nullptr) << error;
        // Run workers and their helper processes are started from this thread during the test, so
        // they inherit the client namespace.
        inside_ = std::make_unique<test::ScopedNetns>(lab_->ClientNamespace());
        ASSERT_TRUE(inside_->Entered());
    }
    // inside_ is null when SetUp skipped or failed before setting it; reset then does nothing.
    // Otherwise the thread returns to its own namespace before the next test.
    void TearDown() override { inside_.reset(); }

    /// Every computer of the lab in the order the browse lists give them.
    std::vector<std::string> browseOrder() const {
        std::vector<std::string> names;
        // With ALPHA {\\HOSTA, \\HOSTB, \\HOSTC} and BETA {\\HOSTD, \\HOSTE, \\HOSTF}, the result
        // is those six names in that order.
        for (const auto& [workgroup, computers] : lab_->Browse())
            names.insert(names.end(), computers.begin(), computers.end());
        return names;
    }

    // Not owned here; the global teardown environment frees the lab after the last test.
    NetbiosLab* lab_ = nullptr;
    std::unique_ptr<test::ScopedNetns> inside_;
    test::TempDir dir_;
    test::ScopedEnv home_{"HOME", dir_.path().string()};
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    // Discovery asks the system bus's avahi-daemon too: the machine's own one would answer with
    // the computers of its real network.
    test::ScopedEnv bus_{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"};
    std::string dataRoot_ = DataFolder::Ensure();
};

// The browse list must have exactly two workgroups of three computers each, or the expected
// targets built below mean nothing.
TEST_F(NetworkLab, DiscoveryQueuesEveryComputerWorkgroupByWorkgroupAndTheRunSearchesThem) {
    ASSERT_EQ(lab_->Browse().size(), 2u);
    for (const auto& [workgroup, computers] : lab_->Browse())
        EXPECT_EQ(computers.size(), 3u) << workgroup;

    struct Case {
        int searchOption;
        std::vector<std::string> list;
        // Option 0 with no list searches all six computers. Option 2 excludes the listed ones:
        // with \\HOSTB and \\HOSTE excluded, the targets are \\HOSTA, \\HOSTC, \\HOSTD and
        // \\HOSTF.
        std::vector<std::string> expectedTargets; // empty: every computer, in browse order
    } cases[] = {
        {0, {}, {}},
        {2, {"\\\\HOSTB", "\\\\HOSTE"}, {}},
    };
    for (const auto& c : cases) {
        EventLoopDispatcher dispatcher;
        TConfig config(ConfigRole::ReadOnly);
        config.SEARCHOPTION = c.searchOption;
        config.ListComputers = c.list;
        config.THREADSCOUNT = 1; // workers start one after the other, in queue order
        ResultStore results;
        test::ThreadRows observer(results);
        RunServices services;
        // Each factory call builds a fresh client, so every worker gets its own.
        services.shareClient = [] { return std::unique_ptr<ShareClient>(new SmbShareClient()); };
        services.networkEnumerator = [] {
            return std::unique_ptr<NetworkEnumerator>(new SmbNetworkEnumerator());
        };
        TThreadManager manager(dispatcher, services);
        request.masks = {"hello-*.txt"};
        manager.SetConfig(&config);
        bool finished = false;
        // OnFinished is set before Start, so the end of a very short run cannot be missed.
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        manager.Start(request, observer);
        // The dispatcher keeps handling events on this thread until the run reports that it has
        // finished.
        dispatcher.WaitUntil([&] { return finished; });

        // The filter follows the same rule for both cases: with an empty list it keeps every name
        // in browse order.
        std::vector<std::string> expectedTargets;
        for (const auto& name : browseOrder())
            if (std::find(c.list.begin(), c.list.end(), name) == c.list.end())
                expectedTargets.push_back(name);
        std::vector<std::string> workers, files, expectedFiles;
        // ThreadRows records one row per worker, and its resource is the computer that worker
        // searched.
        for (const auto& row : observer.rows)
            workers.push_back(row.resource);
        EXPECT_EQ(workers, expectedTargets) << "SEARCHOPTION " << c.searchOption;
        for (int row = 0; row < results.Count(); ++row)
            files.push_back(results.Filename(row));
        for (const auto& target : expectedTargets)
            expectedFiles.push_back(target + "\\pub\\hello-" + target.substr(2) + ".txt");
        // Only which files were found matters here, not their order in the results, so both lists
        // are sorted.
        std::sort(files.begin(), files.end());
        std::sort(expectedFiles.begin(), expectedFiles.end());
        EXPECT_EQ(files, expectedFiles) << "SEARCHOPTION " << c.searchOption;
    }
}

TEST_F(NetworkLab, StopDuringDiscoveryEndsItAfterTheComputerItIsOn) {
    EventLoopDispatcher dispatcher;
    TConfig config(ConfigRole::ReadOnly);
    config.SEARCHOPTION = 0;
    RunServices services;
    services.shareClient = [] { return std::unique_ptr<ShareClient>(new SmbShareClient()); };
    services.networkEnumerator = [] {
        return std::unique_ptr<NetworkEnumerator>(new SmbNetworkEnumerator());
    };
    TThreadManager manager(dispatcher, services);
    request.masks = {"*.*"};
    manager.SetConfig(&config);
    bool finished = false, stopped = false;
    // This is the largest queue size seen at any check. It tells whether more than one computer
    // was ever queued, even briefly.
    std::size_t mostQueued = 0;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    manager.Start(request);
    // The first computer is handed to the queue on this thread; stop right after it.
    dispatcher.WaitUntil([&] {
        mostQueued = std::max(mostQueued, manager.Queue().size());
        // Stop is called only once, at the first check that sees exactly one queued computer.
        if (!stopped && manager.Queue().size() == 1) {
            manager.Stop();
            stopped = true;
        }
        return finished;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(mostQueued, 1u); // the other five computers were never handed over
    // The mask matches any file, yet nothing was found, so the stop ended the run before any file
    // was counted.
    EXPECT_EQ(manager.FoundCount(), 0);
}

TEST_F(NetworkLab, TheTreeWalkFillsTheStoreAndARestartRebuildsItFromTheFile) {
    MemoryTree walked;
    {
        TNetworkTable store;
        ASSERT_EQ(store.RowCount(), 0);
        EventLoopDispatcher dispatcher;
        TNetworkListThread walk(walked, store, dispatcher,
                                std::make_unique<SmbNetworkEnumerator>());
        bool ended = false;
        walk.OnTerminate = [&] { ended = true; };
        walk.Start();
        dispatcher.WaitUntil([&] { return ended; });
        walk.Join();
        // LastSave reports whether the store's last write to its file succeeded.
        EXPECT_TRUE(store.LastSave());
        // Two workgroups plus six computers give eight rows. The top-level network entry gets no
        // row.
        EXPECT_EQ(store.RowCount(), 8);
    }
    std::vector<std::string> workgroups;
    for (const auto& [workgroup, computers] : lab_->Browse()) {
        workgroups.push_back(workgroup);
        const auto node = walked.Find(MemoryTree::kNoNode, workgroup);
        ASSERT_NE(node, MemoryTree::kNoNode) << workgroup;
        std::vector<std::string> captions;
        for (const auto& c : computers)
            captions.push_back(c.substr(2)); // a walk captions computers without "\\"
        // A walk keeps the browse-list order of computers within each workgroup.
        EXPECT_EQ(walked.Captions(node), captions);
    }
    EXPECT_EQ(walked.Captions(MemoryTree::kNoNode), workgroups);

    // The next start builds the same tree from networktable.tbl, without walking.
    MemoryTree rebuilt;
    TNetworkTable store;
    // An empty problem string means the fresh store loaded the file the walk wrote.
    ASSERT_EQ(store.LoadProblem(), "");
    store.BuildTree(rebuilt);
    EXPECT_EQ(rebuilt.Captions(MemoryTree::kNoNode), workgroups);
    for (const auto& [workgroup, computers] : lab_->Browse()) {
        const auto node = rebuilt.Find(MemoryTree::kNoNode, workgroup);
        ASSERT_NE(node, MemoryTree::kNoNode);
        EXPECT_EQ(rebuilt.Captions(node), computers); // "\\HOSTA" from the store
        // Each rebuilt computer links to its workgroup through PARID, and its PATH equals its
        // caption.
        for (const auto child : rebuilt.at(node).children) {
            const TNetworkItem* item = rebuilt.at(child).item.get();
            EXPECT_EQ(item->PARID, rebuilt.at(node).item->ID);
            EXPECT_EQ(item->TYPE, kNetNodeComputer);
            EXPECT_EQ(item->PATH, rebuilt.at(child).caption);
        }
    }

    // Shares and folders are listed from either caption of a computer.
    SmbShareClient client;
    // The walked tree captions the computer HOSTA and the rebuilt tree \\HOSTA. Both must reach
    // the same shares.
    for (MemoryTree* tree : {&walked, &rebuilt}) {
        const auto workgroup = tree->Find(MemoryTree::kNoNode, lab_->Browse()[0].first);
        const auto computer = tree->at(workgroup).children.at(0);
        TNetworkListThread::AddShareNodes(*tree, computer, client);
        // The lab's computers share IPC$ and pub (see --list-shares below), but the tree keeps
        // only pub.
        ASSERT_EQ(tree->Captions(computer), std::vector<std::string>{"pub"}); // no IPC$
        const auto share = tree->at(computer).children[0];
        const std::string host = lab_->Browse()[0].second[0];
        EXPECT_EQ(tree->Item(share)->PATH, host + "\\pub");
        TNetworkListThread::ListFolders(*tree, share, tree->Item(share)->PATH, client);
        // The share also holds files, such as hello-HOSTA.txt found by the run above, and none
        // become nodes.
        ASSERT_EQ(tree->Captions(share), std::vector<std::string>{"docs"}); // folders only
        const auto docs = tree->at(share).children[0];
        TNetworkListThread::ListFolders(*tree, docs, tree->Item(docs)->PATH, client);
        EXPECT_EQ(tree->Captions(docs), (std::vector<std::string>{".hidden", "deep"}));
        EXPECT_EQ(tree->Item(tree->at(docs).children[1])->PATH, host + "\\pub\\docs\\deep");
    }
}

TEST_F(NetworkLab, TheCommandLineDiscoversListsSharesAndRunsStoredConfigurations) {
    // CLI runs that search get this data root, so they read the configuration file that SaveFile
    // writes below.
    const std::string dataRoot = "--data-root " + test::ShellQuote((dir_.path() / "data").string());
    {
        const auto [out, code] = test::RunCli("--discover");
        EXPECT_EQ(code, 0);
        // Discovery prints one computer per line, in the same workgroup-by-workgroup order as the
        // browse list.
        EXPECT_EQ(test::Lines(out), browseOrder());
    }
    {
        const auto [out, code] = test::RunCli("--list-shares HOSTD");
        EXPECT_EQ(code, 0);
        auto listed = test::Lines(out);
        // The order in which shares are listed is not asserted, so the lines are sorted first.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{"IPC$\tIPC (special)", "pub\tDisk"}));
    }
    {
        // A path given as //HOSTA/pub/docs is searched with its subfolders and printed in the
        // \\HOSTA\pub\docs form.
        const auto [out, code] = test::RunCli(dataRoot + " -m '*.txt' //HOSTA/pub/docs");
        EXPECT_EQ(code, 0);
        EXPECT_EQ(test::Lines(out),
                  std::vector<std::string>{"\\\\HOSTA\\pub\\docs\\deep\\report-HOSTA.txt"});
    }
    // Stored configurations with each SEARCHOPTION.
    {
        // The Main role writes the file that --config reads. One TConfig is reused, with its
        // fields set before each AppendCurrent.
        TConfig config(ConfigRole::Main);
        struct Stored {
            const char* name;
            int option;
            std::vector<std::string> list;
        } stored[] = {
            {"everything", 0, {}},
            {"listed", 1, {"\\\\HOSTC\\pub\\docs", "\\\\HOSTF"}},
            {"allbut", 2, {"\\\\HOSTA", "\\\\HOSTB\\pub\\docs"}},
        };
        // Option 1 searches only the listed places: HOSTC's docs folder and all of HOSTF.
        for (const auto& s : stored) {
            config.NAME = s.name;
            config.SEARCHOPTION = s.option;
            config.ListComputers = s.list;
            config.AppendCurrent();
        }
        ASSERT_TRUE(config.SaveFile());
    }
    struct Case {
        const char* name;
        std::vector<std::string> expected;
    } cases[] = {
        {"everything",
         {"\\\\HOSTA\\pub\\docs\\deep\\report-HOSTA.txt",
          "\\\\HOSTB\\pub\\docs\\deep\\report-HOSTB.txt",
          "\\\\HOSTC\\pub\\docs\\deep\\report-HOSTC.txt",
          "\\\\HOSTD\\pub\\docs\\deep\\report-HOSTD.txt",
          "\\\\HOSTE\\pub\\docs\\deep\\report-HOSTE.txt",
          "\\\\HOSTF\\pub\\docs\\deep\\report-HOSTF.txt"}},
        {"listed",
         {"\\\\HOSTC\\pub\\docs\\deep\\report-HOSTC.txt",
          "\\\\HOSTF\\pub\\docs\\deep\\report-HOSTF.txt"}},
        // HOSTA is not searched; HOSTB's docs folder is walked but its files are not tested.
        {"allbut",
         {"\\\\HOSTC\\pub\\docs\\deep\\report-HOSTC.txt",
          "\\\\HOSTD\\pub\\docs\\deep\\report-HOSTD.txt",
          "\\\\HOSTE\\pub\\docs\\deep\\report-HOSTE.txt",
          "\\\\HOSTF\\pub\\docs\\deep\\report-HOSTF.txt"}},
    };
    for (const auto& c : cases) {
        const auto [out, code] =
            test::RunCli(dataRoot + " -m 'report-*' --config " + std::string(c.name));
        // Each stored configuration is run in its own CLI process, looked up by name.
        EXPECT_EQ(code, 0) << c.name;
        auto found = test::Lines(out);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

} // namespace
} // namespace ferrisk
