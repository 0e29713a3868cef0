// The network tree store and its building steps without a network: the walk's nodes and rows,
// the rebuild from networktable.tbl, computers reported before any workgroup, a walk that
// breaks off, share nodes by type, and folder nodes.
#include "catalogues/data_folder.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/walk/local_entry_source.h"
#include "memory_tree.h"
#include "network/network_list_thread.h"
#include "network/network_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace ferrisk {
namespace {

using test::MemoryTree;

/// A network of workgroups and computers as a browse list would give it.
class FakeNetwork : public NetworkEnumerator {
public:
    // A lookup with an unknown key inserts an empty level, so Enumerate on a computer gives no
    // entries and returns Ok.
    std::map<std::string, std::vector<NetResource>> levels; // "" is the top level
    std::string breaksAt;                                   // a level that breaks off
    // entries is filled before the break check, so a level that breaks off still hands over its
    // entries together with the error.
    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken*) override {
        const std::string key = container ? container->remoteName : "";
        entries = levels[key];
        if (key == breaksAt)
            return Status::Error("broke off");
        return Status::Ok();
    }
};

// FakeShares records the computer it was asked about. On failure it leaves out untouched;
// otherwise it appends the canned shares.
class FakeShares : public ShareLister {
public:
    TArrShareInfo shares;
    bool fails = false;
    std::string asked;
    Status ListShares(const std::string& computer, TArrShareInfo& out,
                      const CancelToken*) override {
        asked = computer;
        if (fails)
            return Status::Error("unreachable");
        out.insert(out.end(), shares.begin(), shares.end());
        return Status::Ok();
    }
};

// As in the lab fixture, declaration order points XDG_DATA_HOME at the temp dir before
// DataFolder::Ensure runs, so each test's store file starts out absent.
class NetworkTree : public ::testing::Test {
protected:
    // This runs one walk to its end. OnTerminate is set before Start, and Join runs only after the
    // termination event has been handled.
    void walk(std::unique_ptr<FakeNetwork> network, MemoryTree& tree, TNetworkTable& store) {
        TNetworkListThread thread(tree, store, dispatcher, std::move(network));
        bool ended = false;
        thread.OnTerminate = [&] { ended = true; };
        thread.Start();
        dispatcher.WaitUntil([&] { return ended; });
        thread.Join();
    }
    // The top level holds one network entry, "Windows Network". Its level holds the two
    // workgroups, and each workgroup's level holds its computers.
    static std::unique_ptr<FakeNetwork> twoWorkgroups() {
        auto n = std::make_unique<FakeNetwork>();
        n->levels[""] = {{NetResource::Network, "Windows Network"}};
        n->levels["Windows Network"] = {{NetResource::Domain, "ALPHA"},
                                        {NetResource::Domain, "BETA"}};
        n->levels["ALPHA"] = {{NetResource::Server, "\\\\PC1"}, {NetResource::Server, "\\\\PC2"}};
        n->levels["BETA"] = {{NetResource::Server, "\\\\PC3"}};
        return n;
    }

    test::TempDir dir;
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    std::string dataRoot = DataFolder::Ensure();
    EventLoopDispatcher dispatcher;
};

TEST_F(NetworkTree, AWalkStoresRowByRowAndARestartBuildsTheTreeFromTheFile) {
    MemoryTree walked;
    {
        TNetworkTable store;
        walk(twoWorkgroups(), walked, store);
        // Rows are ALPHA, BETA, PC1, PC2 and PC3. The network entry itself is not stored.
        EXPECT_EQ(store.RowCount(), 5);
    }
    EXPECT_EQ(walked.Captions(MemoryTree::kNoNode), (std::vector<std::string>{"ALPHA", "BETA"}));
    const auto alpha = walked.Find(MemoryTree::kNoNode, "ALPHA");
    EXPECT_EQ(walked.Captions(alpha), (std::vector<std::string>{"PC1", "PC2"}));
    const TNetworkItem* pc1 = walked.Item(walked.Find(alpha, "PC1"));
    // The walked caption drops the leading backslashes, but PATH and NAME keep them.
    EXPECT_EQ(pc1->PATH, "\\\\PC1");
    EXPECT_EQ(pc1->NAME, "\\\\PC1");
    EXPECT_EQ(pc1->TYPE, kNetNodeComputer);
    EXPECT_EQ(pc1->STATE, kNetStateComputer);
    EXPECT_EQ(pc1->PARID, walked.Item(alpha)->ID);
    // Computers are marked expandable even though the walk lists no shares under them.
    EXPECT_TRUE(walked.at(walked.Find(alpha, "PC1")).hasChildren);
    EXPECT_EQ(walked.Item(alpha)->TYPE, kNetNodeDomain);
    // A workgroup has no path, and PARID 0 places it at the top.
    EXPECT_EQ(walked.Item(alpha)->PATH, "");
    EXPECT_EQ(walked.Item(alpha)->PARID, 0);

    TNetworkTable restarted;
    // A new store reads the five rows back from the file the first store wrote.
    ASSERT_EQ(restarted.RowCount(), 5);
    MemoryTree rebuilt;
    restarted.BuildTree(rebuilt);
    EXPECT_EQ(rebuilt.Captions(MemoryTree::kNoNode), (std::vector<std::string>{"ALPHA", "BETA"}));
    const auto beta = rebuilt.Find(MemoryTree::kNoNode, "BETA");
    // A rebuilt computer is captioned with the backslashes, unlike the walked one.
    EXPECT_EQ(rebuilt.Captions(beta), std::vector<std::string>{"\\\\PC3"});
    EXPECT_EQ(rebuilt.Item(rebuilt.at(beta).children[0])->PARID, rebuilt.Item(beta)->ID);
    EXPECT_EQ(rebuilt.at(beta).stateImage, kNetStateDomain);
    EXPECT_EQ(rebuilt.at(rebuilt.at(beta).children[0]).stateImage, kNetStateComputer);
}

TEST_F(NetworkTree, ClearRowsEmptiesTheStoreButKeepsTheFileUntilTheNextRow) {
    TNetworkTable store;
    MemoryTree tree;
    walk(twoWorkgroups(), tree, store);
    // Clearing the rows leaves the file alone. The next AddRow rewrites the file with just that
    // row, as the two counts show.
    store.ClearRows();
    EXPECT_EQ(store.RowCount(), 0);
    EXPECT_EQ(TNetworkTable().RowCount(), 5); // the file is untouched
    TNetworkItem item;
    item.TYPE = kNetNodeDomain;
    item.NAME = "GAMMA";
    item.STATE = kNetStateDomain;
    EXPECT_EQ(store.AddRow(item), 0); // IDs start again from an empty table
    EXPECT_EQ(TNetworkTable().RowCount(), 1);
}

TEST_F(NetworkTree, ComputersBeforeAnyWorkgroupGoUnderTheFirstWorkgroupOrWorkgroup) {
    struct Case {
        std::vector<NetResource> top;
        std::map<std::string, std::vector<std::string>> expected; // workgroup -> computers
    } cases[] = {
        {{{NetResource::Server, "\\\\LONE"}, {NetResource::Domain, "ALPHA"}},
         {{"ALPHA", {"LONE", "PC1", "PC2"}}}},
        {{{NetResource::Server, "\\\\LONE"}}, {{"WORKGROUP", {"LONE"}}}},
    };
    // Each case replaces the top level, so BETA is never seen. In the first case, LONE goes under
    // ALPHA ahead of ALPHA's own PC1 and PC2; in the second, with no workgroup at all, a WORKGROUP
    // node is made for it.
    for (const auto& c : cases) {
        auto network = twoWorkgroups();
        network->levels[""] = c.top;
        TNetworkTable store;
        // Clearing drops rows the store loaded from the previous case's file, so the count below
        // covers only this walk.
        store.ClearRows();
        MemoryTree tree;
        walk(std::move(network), tree, store);
        std::map<std::string, std::vector<std::string>> got;
        for (const auto node : tree.top)
            got[tree.Caption(node)] = tree.Captions(node);
        EXPECT_EQ(got, c.expected);
        // One row per workgroup, however often it was needed.
        EXPECT_EQ(store.RowCount(), static_cast<int>(tree.nodes.size()));
    }
}

TEST_F(NetworkTree, AWalkThatBreaksOffKeepsWhatItFoundAndGoesNoFurther) {
    auto network = twoWorkgroups();
    // ALPHA's computers arrive together with the error and are kept. The walk then stops, so BETA
    // never appears.
    network->breaksAt = "ALPHA";
    TNetworkTable store;
    MemoryTree tree;
    walk(std::move(network), tree, store);
    EXPECT_EQ(tree.Captions(MemoryTree::kNoNode), std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(tree.Captions(tree.Find(MemoryTree::kNoNode, "ALPHA")),
              (std::vector<std::string>{"PC1", "PC2"}));
}

TEST_F(NetworkTree, ShareNodesShowDiskSharesSortedAndPrintDriversAsALeaf) {
    MemoryTree tree;
    auto item = std::make_unique<TNetworkItem>();
    item->PATH = "\\\\PC1";
    item->TYPE = kNetNodeComputer;
    const auto computer =
        tree.AddNode(MemoryTree::kNoNode, "PC1", kNetStateComputer, true, std::move(item));
    FakeShares lister;
    // IPC$ and the printer are dropped. Administrative shares keep their captions but are typed
    // kShareSpecial, and print$ becomes a leaf.
    lister.shares = {{"C$", kShareDisk | kShareSpecial, "Default share"},
                     {"IPC$", kShareIpc | kShareSpecial, "Remote IPC"},
                     {"print$", kShareDisk, "Printer Drivers"},
                     {"Public", kShareDisk, ""},
                     {"LaserJet", kSharePrinter, ""},
                     {"ADMIN$", kShareDisk | kShareSpecial, "Remote Admin"}};
    TNetworkListThread::AddShareNodes(tree, computer, lister);
    EXPECT_EQ(lister.asked, "\\\\PC1"); // the caption without "\\" gets it in front
    // This order matches plain byte order, where the P of Public sorts before the p of print$. The
    // folder test below shows a different order.
    EXPECT_EQ(tree.Captions(computer),
              (std::vector<std::string>{"ADMIN$", "C$", "Public", "print$"}));
    struct Expected {
        const char* caption;
        std::int32_t type, state;
        bool hasChildren;
        const char* path;
    } expected[] = {
        {"ADMIN$", kShareSpecial, kNetStateShare, true, "\\\\PC1\\ADMIN$"},
        {"C$", kShareSpecial, kNetStateShare, true, "\\\\PC1\\C$"},
        {"Public", kShareDisk, kNetStateShare, true, "\\\\PC1\\Public"},
        {"print$", kNetNodePrintDrivers, kNetStatePrintDrivers, false, "\\\\PC1\\print$"},
    };
    for (const auto& e : expected) {
        const auto node = tree.Find(computer, e.caption);
        EXPECT_EQ(tree.Item(node)->TYPE, e.type) << e.caption;
        EXPECT_EQ(tree.at(node).stateImage, e.state) << e.caption;
        EXPECT_EQ(tree.at(node).hasChildren, e.hasChildren) << e.caption;
        EXPECT_EQ(tree.Item(node)->PATH, e.path) << e.caption;
    }

    // A computer whose shares cannot be listed gets no children.
    auto other = std::make_unique<TNetworkItem>();
    other->PATH = "\\\\PC2";
    // This caption already starts with the backslashes, and it is passed to the lister unchanged.
    const auto unreachable =
        tree.AddNode(MemoryTree::kNoNode, "\\\\PC2", kNetStateComputer, true, std::move(other));
    lister.fails = true;
    TNetworkListThread::AddShareNodes(tree, unreachable, lister);
    EXPECT_TRUE(tree.Captions(unreachable).empty());
    EXPECT_EQ(lister.asked, "\\\\PC2");
}

TEST_F(NetworkTree, FolderNodesIncludeHiddenFoldersAndNeverFiles) {
    // A hidden folder, nested folders, a mixed-case name and one file cover every rule that
    // ListFolders applies.
    dir.mkdir("share/Zeta");
    dir.mkdir("share/.hidden");
    dir.mkdir("share/alpha/inner");
    dir.write("share/file.txt", "x");
    MemoryTree tree;
    const auto node = tree.AddNode(MemoryTree::kNoNode, "share", kNetStateShare, true,
                                   std::make_unique<TNetworkItem>());
    const std::string path = (dir.path() / "share").string();
    LocalEntrySource source(path);
    TNetworkListThread::ListFolders(tree, node, path, source);
    // The file is skipped and the hidden folder is kept. alpha sorts before Zeta, which is not
    // byte order, where Z comes before a.
    EXPECT_EQ(tree.Captions(node), (std::vector<std::string>{".hidden", "alpha", "Zeta"}));
    const auto alpha = tree.Find(node, "alpha");
    // Local paths are joined with "/", not with the backslash used for SMB paths.
    EXPECT_EQ(tree.Item(alpha)->PATH, path + "/alpha");
    EXPECT_EQ(tree.Item(alpha)->TYPE, kNetNodeFolder);
    EXPECT_EQ(tree.at(alpha).stateImage, kNetStateFolder);
    // ListFolders adds only one level. alpha is expandable, but its own folders appear only after
    // the call below.
    EXPECT_TRUE(tree.at(alpha).hasChildren);

    TNetworkListThread::ListFolders(tree, alpha, tree.Item(alpha)->PATH, source);
    EXPECT_EQ(tree.Captions(alpha), std::vector<std::string>{"inner"});

    // A folder without subfolders, or one that cannot be read, gets no children.
    const auto inner = tree.Find(alpha, "inner");
    TNetworkListThread::ListFolders(tree, inner, tree.Item(inner)->PATH, source);
    EXPECT_TRUE(tree.Captions(inner).empty());
    const auto zeta = tree.Find(node, "Zeta");
    // A path that does not exist cannot be read, and the node gets no children and no error.
    TNetworkListThread::ListFolders(tree, zeta, path + "/missing", source);
    EXPECT_TRUE(tree.Captions(zeta).empty());
}

} // namespace
} // namespace ferrisk
