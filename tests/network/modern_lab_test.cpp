// Discovery, the entire-network search, hidden shares and the reasons of targets that were not
// searched, on a network set up as current Windows and Samba are by default: no NetBIOS, no
// browse lists, computers announced by WS-Discovery and mDNS (network namespaces, root only).
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "cli_process.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "memory_tree.h"
#include "modern_lab.h"
#include "network/discovery_network_enumerator.h"
#include "network/network_list_thread.h"
#include "network/network_table.h"
#include "network/run_services.h"
#include "network/smb_share_client.h"
#include "support/thread_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace ferrisk {
namespace {

using test::MemoryTree;
using test::ModernLab;

const std::vector<std::string> kEveryFile = {"\\\\M1HOST\\pub\\hello-M1HOST.txt",
                                             "\\\\M2HOST\\pub\\hello-M2HOST.txt",
                                             "\\\\M3HOST\\pub\\hello-M3HOST.txt"};

class ModernNetwork : public test::InsideLab<ModernLab> {
protected:
    struct Run {
        std::vector<std::string> files;           // sorted
        std::map<std::string, std::string> ended; // target -> "Stopped (...)"
        std::string outcome;
    };
    /// A run with the product's network services: the whole network (SEARCHOPTION 0), or the
    /// given targets.
    Run search(const std::vector<std::string>& targets,
               const std::vector<std::string>& except = {}) {
        EventLoopDispatcher dispatcher;
        TConfig config(ConfigRole::ReadOnly);
        config.SEARCHOPTION = except.empty() ? 0 : 2;
        config.ListComputers = except;
        config.SEARCHONLOCAL = false;
        config.SEARCHONFTP = false;
        config.THREADSCOUNT = 2;
        ResultStore results;
        test::ThreadRows observer(results);
        TThreadManager manager(dispatcher, MakeRunServices());
        manager.SetConfig(&config);
        SearchRequest request;
        request.masks = {"*.txt"};
        request.runLabel = "GUI";
        request.onlySelected = !targets.empty();
        request.selectedResources = targets;
        bool finished = false;
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        manager.Start(request, observer);
        dispatcher.WaitUntil([&] { return finished; });
        Run run;
        for (int row = 0; row < results.Count(); ++row)
            run.files.push_back(results.Filename(row));
        std::sort(run.files.begin(), run.files.end());
        run.ended = observer.Ended();
        run.outcome = manager.Outcome().Text();
        return run;
    }

    /// A walk of the network tree with the product's discovery; its rows go to the store.
    static void walkTree(MemoryTree& tree) {
        TNetworkTable store;
        EventLoopDispatcher dispatcher;
        TNetworkListThread walk(tree, store, dispatcher,
                                std::make_unique<DiscoveryNetworkEnumerator>());
        bool ended = false;
        walk.OnTerminate = [&] { ended = true; };
        walk.Start();
        dispatcher.WaitUntil([&] { return ended; });
        walk.Join();
        EXPECT_TRUE(store.LastSave());
    }
};

TEST_F(ModernNetwork, DiscoveryFindsEveryHostFromWsDiscoveryAndMdns) {
    auto addresses = std::make_shared<HostAddressBook>();
    DiscoveryNetworkEnumerator enumerator({}, addresses);
    std::vector<NetResource> workgroups;
    ASSERT_TRUE(enumerator.Enumerate(nullptr, workgroups, nullptr));
    std::vector<std::string> names;
    for (const auto& w : workgroups)
        names.push_back(w.remoteName);
    // No workgroup of browse lists here; M2HOST is announced by mDNS only, which tells none.
    EXPECT_EQ(names, (std::vector<std::string>{"MODERNWG", ComputerList::kUnknownWorkgroup}));

    struct Expected {
        const char* name;
        const char* workgroup;
        const char* address;
        unsigned sources;
    } expected[] = {
        {"M1HOST", "MODERNWG", "10.98.0.11", kSourceWsDiscovery},
        {"M3HOST", "MODERNWG", "10.98.0.13", kSourceWsDiscovery | kSourceMdns},
        {"M2HOST", "", "10.98.0.12", kSourceMdns},
    };
    std::vector<NetResource> computers;
    for (const auto& workgroup : workgroups) {
        std::vector<NetResource> in;
        ASSERT_TRUE(enumerator.Enumerate(&workgroup, in, nullptr));
        computers.insert(computers.end(), in.begin(), in.end());
    }
    ASSERT_EQ(computers.size(), std::size(expected));
    for (std::size_t i = 0; i < computers.size(); ++i) {
        EXPECT_EQ(computers[i].remoteName, std::string("\\\\") + expected[i].name);
        EXPECT_EQ(computers[i].workgroup, expected[i].workgroup);
        EXPECT_EQ(computers[i].addresses, std::vector<std::string>{expected[i].address});
        EXPECT_EQ(computers[i].sources, expected[i].sources) << expected[i].name;
        // The share clients of the same run reach each computer at its address.
        EXPECT_EQ(addresses->Find(expected[i].name), expected[i].address);
    }

    const auto [out, code] = test::RunCli(cliData_ + " --discover");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test::Lines(out),
              (std::vector<std::string>{"\\\\M1HOST", "\\\\M3HOST", "\\\\M2HOST"}));
    const auto [tsv, tsvCode] = test::RunCli(cliData_ + " --discover -o tsv");
    EXPECT_EQ(tsvCode, 0);
    EXPECT_EQ(test::Lines(tsv),
              (std::vector<std::string>{"\\\\M1HOST\tMODERNWG\t10.98.0.11\tws-discovery",
                                        "\\\\M3HOST\tMODERNWG\t10.98.0.13\tws-discovery,mdns",
                                        "\\\\M2HOST\t\t10.98.0.12\tmdns"}));
}

TEST_F(ModernNetwork, StopEndsDiscoveryAtOnce) {
    DiscoveryOptions options;
    options.bound = std::chrono::seconds(60);
    options.wsDiscovery.listen = std::chrono::seconds(60);
    NetworkDiscovery discovery(options);
    CancelToken stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.Cancel();
    });
    const auto since = std::chrono::steady_clock::now();
    discovery.Run(&stop);
    const auto took = std::chrono::steady_clock::now() - since;
    stopper.join();
    // An upper bound with room for a loaded machine; without Stop this would take a minute.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(ModernNetwork, TheEntireNetworkIsSearchedAndHiddenSharesOnlyWhenNamed) {
    const Run whole = search({});
    EXPECT_EQ(whole.files, kEveryFile); // nothing of the c$ shares
    EXPECT_EQ(whole.ended.at("\\\\M2HOST"), "Stopped (Complete)");
    EXPECT_EQ(whole.ended.at("\\\\M3HOST"), "Stopped (Complete)");
    // bob's share refuses the guest account.
    EXPECT_EQ(whole.ended.at("\\\\M1HOST"),
              "Stopped (Complete except \\\\M1HOST\\private: access denied)");
    EXPECT_EQ(whole.outcome, "Complete, 1 target with access denied");

    // All but the listed: a computer by its name, or by the address discovery learned for it.
    EXPECT_EQ(search({}, {"\\\\m2host"}).files,
              (std::vector<std::string>{kEveryFile[0], kEveryFile[2]}));
    EXPECT_EQ(search({}, {"10;98;0;11;12"}).files, std::vector<std::string>{kEveryFile[2]});

    // Named, a hidden share is walked.
    const Run named = search({"\\\\10.98.0.11\\c$"});
    EXPECT_EQ(named.files,
              std::vector<std::string>{"\\\\10.98.0.11\\c$\\Windows\\system-M1HOST.txt"});
    EXPECT_EQ(named.ended.at("\\\\10.98.0.11\\c$"), "Stopped (Complete)");
    EXPECT_EQ(named.outcome, "");
}

TEST_F(ModernNetwork, TargetsThatCannotBeSearchedSayWhy) {
    {
        TNetworkPasswords passwords;
        passwords.Add("\\\\M1HOST", ModernLab::kUser, "not-bobs-password");
    }
    // M1HOST's name resolves through what the tree's walk stored.
    MemoryTree tree;
    walkTree(tree);
    const Run run = search({"\\\\10.98.0.19", "\\\\M9HOST", "\\\\M1HOST\\private"});
    EXPECT_TRUE(run.files.empty());
    EXPECT_EQ(run.ended.at("\\\\10.98.0.19")
                  .rfind("Stopped (Shared resources not found: host not answering after ", 0),
              0u)
        << run.ended.at("\\\\10.98.0.19");
    EXPECT_EQ(run.ended.at("\\\\M9HOST"),
              "Stopped (Shared resources not found: name not resolved)");
    EXPECT_EQ(run.ended.at("\\\\M1HOST\\private"),
              "Stopped (\\\\M1HOST\\private: log-on refused for user bob)");
    EXPECT_EQ(run.outcome, "Complete, 2 hosts unreachable, 1 log-on refused");

    // ferrisk-cli tells the same on standard error, and the run's final status.
    const auto [out, code] = test::RunCli(cliData_ + " -q '\\\\10.98.0.19'", true);
    EXPECT_EQ(code, 2) << "a host that did not answer is a failure, not an empty result";
    const auto said = test::Lines(out);
    ASSERT_EQ(said.size(), 2u) << out;
    EXPECT_EQ(said[0].rfind("ferrisk-cli: \\\\10.98.0.19: Stopped (Shared resources not found: "
                            "host not answering after ",
                            0),
              0u)
        << said[0];
    EXPECT_EQ(said[1], "ferrisk-cli: Complete, 1 host unreachable");
}

TEST_F(ModernNetwork, TheTreeShowsWorkgroupsAndReachesComputersAfterARestart) {
    MemoryTree walked;
    walkTree(walked);
    EXPECT_EQ(walked.Captions(MemoryTree::kNoNode),
              (std::vector<std::string>{"MODERNWG", ComputerList::kUnknownWorkgroup}));
    EXPECT_EQ(walked.Captions(walked.Find(MemoryTree::kNoNode, "MODERNWG")),
              (std::vector<std::string>{"M1HOST", "M3HOST"}));
    EXPECT_EQ(walked.Captions(walked.Find(MemoryTree::kNoNode, ComputerList::kUnknownWorkgroup)),
              std::vector<std::string>{"M2HOST"});

    // The next start builds the tree from the store; the address rows stay out of it, and the
    // share listing reaches each computer by its name at the stored address.
    EXPECT_EQ(TNetworkTable::StoredAddresses(),
              (std::map<std::string, std::string>{
                  {"M1HOST", "10.98.0.11"}, {"M2HOST", "10.98.0.12"}, {"M3HOST", "10.98.0.13"}}));
    MemoryTree rebuilt;
    TNetworkTable store;
    store.BuildTree(rebuilt);
    const auto workgroup = rebuilt.Find(MemoryTree::kNoNode, "MODERNWG");
    ASSERT_NE(workgroup, MemoryTree::kNoNode);
    EXPECT_EQ(rebuilt.Captions(workgroup), (std::vector<std::string>{"\\\\M1HOST", "\\\\M3HOST"}));
    SmbOptions smb;
    smb.addresses = std::make_shared<HostAddressBook>();
    SmbShareClient client(smb);
    const auto m1 = rebuilt.at(workgroup).children.at(0);
    TNetworkListThread::AddShareNodes(rebuilt, m1, client);
    // Hidden shares are in the tree, to be picked.
    EXPECT_EQ(rebuilt.Captions(m1), (std::vector<std::string>{"c$", "private", "pub"}));
    const auto c = rebuilt.at(m1).children.at(0);
    EXPECT_EQ(rebuilt.Item(c)->PATH, "\\\\M1HOST\\c$");
    TNetworkListThread::ListFolders(rebuilt, c, rebuilt.Item(c)->PATH, client);
    EXPECT_EQ(rebuilt.Captions(c), std::vector<std::string>{"Windows"});

    // A share picked in the tree is searched by its name.
    const Run picked = search({"\\\\M1HOST\\c$"});
    EXPECT_EQ(picked.files, std::vector<std::string>{"\\\\M1HOST\\c$\\Windows\\system-M1HOST.txt"});
}

} // namespace
} // namespace ferrisk
