// Where computers that only discovery names are reached: the address rows a walk of the tree
// stores (which builds without them skip), and the book that share clients ask.
#include "catalogues/data_folder.h"
#include "engine/run/event_loop_dispatcher.h"
#include "memory_tree.h"
#include "network/host_address_book.h"
#include "network/network_list_thread.h"
#include "network/network_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace ferrisk {
namespace {

using test::MemoryTree;

/// What discovery hands the tree's walk: a workgroup, and computers with their addresses.
class Discovered : public NetworkEnumerator {
public:
    Status Enumerate(const NetResource* container, std::vector<NetResource>& entries,
                     const CancelToken*) override {
        entries.clear();
        if (!container) {
            entries.emplace_back(NetResource::Domain, "MODERNWG");
            return Status::Ok();
        }
        for (const auto& [name, addresses] : computers) {
            NetResource computer(NetResource::Server, "\\\\" + name);
            computer.addresses = addresses;
            entries.push_back(std::move(computer));
        }
        return Status::Ok();
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> computers;
};

class HostAddresses : public ::testing::Test {
protected:
    void walk(std::unique_ptr<Discovered> network) {
        MemoryTree tree;
        TNetworkTable store;
        store.ClearRows();
        TNetworkListThread thread(tree, store, dispatcher_, std::move(network));
        bool ended = false;
        thread.OnTerminate = [&] { ended = true; };
        thread.Start();
        dispatcher_.WaitUntil([&] { return ended; });
        thread.Join();
        ASSERT_TRUE(store.LastSave());
    }

    test::TempDir dir_;
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    std::string dataRoot_ = DataFolder::Ensure();
    EventLoopDispatcher dispatcher_;
};

TEST_F(HostAddresses, TheTreeStoresAddressRowsThatTheRebuiltTreeDoesNotShow) {
    auto network = std::make_unique<Discovered>();
    network->computers = {{"M1HOST", {"fe80::1", "10.98.0.11"}},
                          {"HOSTA", {}}, // known by its NetBIOS name only
                          {"m2host", {"10.98.0.12"}}};
    walk(std::move(network));

    // Each computer with an IPv4 address has one address row below it.
    CatalogTable file;
    ASSERT_TRUE(file.loadFrom(TableFilePath(TNetworkTable::kFileName), StreamFormat::Binary));
    std::map<std::int64_t, std::string> computers;
    std::vector<std::pair<std::string, std::string>> rows; // computer, address
    for (file.first(); !file.eof(); file.next())
        if (file.asInteger("TYPE") == kNetNodeComputer)
            computers[file.asInteger("ID")] = file.asString("NAME");
    for (file.first(); !file.eof(); file.next())
        if (file.asInteger("TYPE") == kNetRowAddress)
            rows.emplace_back(computers.at(file.asInteger("PARID")), file.asString("NAME"));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"\\\\M1HOST", "10.98.0.11"}, {"\\\\m2host", "10.98.0.12"}}));

    // The tree built from the file has the workgroup and the computers only, as before.
    MemoryTree rebuilt;
    TNetworkTable store;
    store.BuildTree(rebuilt);
    ASSERT_EQ(rebuilt.Captions(MemoryTree::kNoNode), std::vector<std::string>{"MODERNWG"});
    EXPECT_EQ(rebuilt.Captions(rebuilt.top[0]),
              (std::vector<std::string>{"\\\\M1HOST", "\\\\HOSTA", "\\\\m2host"}));

    EXPECT_EQ(
        TNetworkTable::StoredAddresses(),
        (std::map<std::string, std::string>{{"M1HOST", "10.98.0.11"}, {"M2HOST", "10.98.0.12"}}));
}

TEST_F(HostAddresses, TheBookPrefersWhatDiscoveryLearnedAndFollowsTheStore) {
    HostAddressBook book;
    EXPECT_EQ(book.Find("M1HOST"), ""); // no store file yet

    auto first = std::make_unique<Discovered>();
    first->computers = {{"M1HOST", {"10.98.0.11"}}};
    walk(std::move(first));
    EXPECT_EQ(book.Find("m1host"), "10.98.0.11"); // letter case ignored

    // A later walk rewrites the store: the book reads it again.
    auto second = std::make_unique<Discovered>();
    second->computers = {{"M1HOST", {"10.98.0.21"}}};
    walk(std::move(second));
    EXPECT_EQ(book.Find("M1HOST"), "10.98.0.21");

    // What this run's discovery learned comes first; an IPv4 address before an IPv6 one, which
    // is handed on only for a computer that has no other.
    book.Learn("M1HOST", {"fe80::5", "10.98.0.31"});
    EXPECT_EQ(book.Find("M1HOST"), "10.98.0.31");
    book.Learn("V6ONLY", {"fe80::6%eth0", "fd00::6"});
    EXPECT_EQ(book.Find("V6ONLY"), "fe80::6%eth0");
}

} // namespace
} // namespace ferrisk
