// How targets end: the reason after "Shared resources not found" and after a share that refused
// the user, "stopped by the user" for a stopped worker, the run's final status, and the same
// words in the activity log.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/run_outcome.h"
#include "engine/run/thread_manager.h"
#include "engine/walk/share_client.h"
#include "support/test_support.h"
#include "support/thread_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace ferrisk {
namespace {

// Each case counts the ways its targets ended and may add a stop, files not searched and a stop
// reason. It then checks the outcome text and AnyFailed. None entries count for nothing:
// {Unreachable, None, Unreachable} reads "Complete, 2 hosts unreachable". A target that ended
// StoppedByUser turns "Complete" into "Stopped by the user" even without SetStopped.
TEST(RunOutcome, NamesEveryKindOfIncompleteTargetWithItsCount) {
    using P = TargetProblem;
    struct Case {
        std::vector<P> ended;
        bool stopped;
        const char* text;
        // Defaults let most cases omit the last two fields: no files not searched, and an empty
        // reason means SetStoppedBecause is not called.
        int notSearched = 0;
        const char* stoppedBecause = "";
    } cases[] = {
        {{}, false, ""},
        {{P::None, P::None}, false, ""},
        {{P::Unreachable, P::None, P::Unreachable}, false, "Complete, 2 hosts unreachable"},
        {{P::Unreachable, P::LogonRefused},
         false,
         "Complete, 1 host unreachable, 1 log-on refused"},
        {{P::LogonRefused, P::LogonRefused, P::AccessDenied, P::NotFound},
         false,
         "Complete, 2 log-ons refused, 1 target with access denied, 1 target not found"},
        {{P::LostDuringWalk, P::Failed, P::Failed},
         false,
         "Complete, 1 host lost during the walk, 2 targets failed"},
        {{}, true, "Stopped by the user"},
        {{P::StoppedByUser}, false, "Stopped by the user"},
        {{P::StoppedByUser, P::Unreachable}, true, "Stopped by the user, 1 host unreachable"},
        {{}, false, "Complete, 1 file not searched", 1},
        {{P::Unreachable}, false, "Complete, 1 host unreachable, 3 files not searched", 3},
        {{P::StoppedByUser}, true, "Stopped: the index is full, 2 files not searched", 2,
         "the index is full"},
    };
    for (const auto& c : cases) {
        RunOutcome outcome;
        outcome.SetStopped(); // Reset forgets an earlier run
        // A stop and one failed target are recorded before Reset. If Reset kept them, every text
        // would start "Stopped" or count a failed target.
        outcome.Count(P::Failed);
        outcome.Reset();
        for (const P p : c.ended)
            outcome.Count(p);
        if (c.stopped)
            outcome.SetStopped();
        outcome.CountNotSearched(c.notSearched);
        // Tests the first character, so a reason is set only when the case gives a non-empty one.
        if (*c.stoppedBecause)
            outcome.SetStoppedBecause(c.stoppedBecause);
        EXPECT_EQ(outcome.Text(), c.text);
        // A stop and files not searched are no failure of a target.
        const bool failed = std::any_of(c.ended.begin(), c.ended.end(), [](P p) {
            // A target counts as failed only when it ended with a real problem.
            return p != P::None && p != P::StoppedByUser;
        });
        EXPECT_EQ(outcome.AnyFailed(), failed) << c.text;
    }
}

/// Computers and shares that fail the way real servers do, each with the reason a share client
/// gives for it.
class FailingShares : public ShareClient {
public:
    // How one computer behaves. listFails makes the share list fail with that reason. shares lists
    // the names the computer offers. refusedRoots maps a full share root, such as
    // "\\\\PC\\secret", to the failure its listing gives.
    struct Host {
        std::optional<ShareFailure> listFails; // the share list fails so
        std::vector<std::string> shares;       // names, "$" ones hidden
        std::map<std::string, ShareFailure> refusedRoots;
    };
    // Only a reference to the map is kept. The map must outlive the client; the fixture's hosts_
    // does.
    explicit FailingShares(const std::map<std::string, Host>& hosts) : hosts_(hosts) {}

    void Connect(const std::string&, const std::string&, const std::string&) override {}
    // A target with a backslash after its leading two is a share, so it has no shares of its own
    // and succeeds with none. A computer name is looked up with at(), so each computer a test
    // names must be in the map. Names ending in "$" go to the hidden list, the rest to shares,
    // each as target + "\\" + name.
    Status EnumShares(const std::string& target, std::vector<std::string>& shares,
                      const CancelToken*) override {
        // Cleared on every call, so HiddenShares reports only the computer enumerated last.
        hidden_.clear();
        if (target.find('\\', 2) != std::string::npos)
            return Status::Ok();
        const Host& host = hosts_.at(target);
        if (host.listFails) {
            last_ = *host.listFails;
            return Status::Error(target + ": " + last_.reason);
        }
        for (const auto& name : host.shares)
            (name.ends_with('$') ? hidden_ : shares).push_back(target + "\\" + name);
        return Status::Ok();
    }
    std::vector<std::string> HiddenShares() const override { return hidden_; }
    Status List(const std::string& folder, std::vector<DirEntry>& entries,
                const CancelToken*) override {
        entries.clear();
        // When the first backslash after the host name is the last character, as in "\\\\PC\\",
        // the folder is the computer itself and not a folder of a share.
        if (folder.find('\\', 2) + 1 == folder.size())
            return Status::Error(folder + ": not a folder of a share");
        // Every host's refused roots are searched. A match records the failure for LastFailure and
        // returns an error of root and reason, which is what the rows and log quote.
        for (const auto& [name, host] : hosts_)
            for (const auto& [root, failure] : host.refusedRoots)
                if (folder == root + "\\") {
                    last_ = failure;
                    return Status::Error(root + ": " + failure.reason);
                }
        // Any other folder holds one file, found.txt. The run's "*.txt" mask matches it, and that
        // is what makes a share count as searched.
        DirEntry file;
        file.name = "found.txt";
        entries.push_back(file);
        return Status::Ok();
    }
    std::unique_ptr<ByteSource> Open(const std::string&, Status& status) override {
        status = Status::Error("not read in these tests");
        return nullptr;
    }
    // The failure of the latest failing call. It is default-constructed until one fails.
    ShareFailure LastFailure() const override { return last_; }

private:
    const std::map<std::string, Host>& hosts_;
    std::vector<std::string> hidden_;
    ShareFailure last_;
};

// SetUp turns on logging and opens the activity log in the temporary folder. TearDown closes it
// and turns logging off again, so the global flag does not reach other tests.
class TargetOutcome : public ::testing::Test {
protected:
    void SetUp() override {
        LoggingEnabled = true;
        ASSERT_TRUE(StartActivityLog(logPath_.string()).ok());
    }
    void TearDown() override {
        StopActivityLog();
        LoggingEnabled = false;
    }

    /// Runs the targets one after the other; the progress text of each row.
    std::vector<std::string> run(const std::vector<std::string>& targets) {
        RunServices services;
        // The factory builds a new client over hosts_ each time the run asks for one. Failures
        // therefore come from the map the test filled before calling run.
        services.shareClient = [this] {
            return std::unique_ptr<ShareClient>(new FailingShares(hosts_));
        };
        TThreadManager manager(dispatcher_, services);
        test::ThreadRows observer;
        // A limit of one worker makes the targets run one after the other, so the rows come back
        // in the order of the targets.
        config_.THREADSCOUNT = 1;
        manager.SetConfig(&config_);
        bool finished = false;
        // OnFinished runs on the dispatcher, and WaitUntil pumps the dispatcher until the flag is
        // set.
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        SearchRequest request;
        request.masks = {"*.txt"};
        request.runLabel = "GUI";
        request.onlySelected = true;
        request.selectedResources = targets;
        manager.Start(request, observer);
        dispatcher_.WaitUntil([&] { return finished; });
        // Read before the manager goes out of scope at the end of this call.
        outcome_ = manager.Outcome().Text();
        return observer.Progress();
    }

    std::string log() const {
        std::ifstream in(logPath_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    test::TempDir dir_;
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    // Members initialise in declaration order. The temporary folder comes first, then
    // XDG_DATA_HOME pointing into it, then the data folder made there. All of this happens before
    // config_ is built, so the configuration loads its tables from the temporary folder.
    std::string dataRoot_ = DataFolder::Ensure();
    std::filesystem::path logPath_ = dir_.path() / "ferrisk.log";
    EventLoopDispatcher dispatcher_;
    TConfig config_{ConfigRole::ReadOnly};
    std::map<std::string, FailingShares::Host> hosts_;
    std::string outcome_;
};

// The run's outcome tallies these targets. DEAD and NONAME make 2 unreachable hosts. PC, whose
// share secret refused the user, and the named PC\secret make 2 log-ons refused. LOCKED counts as
// 1 access denied although both its shares refused. gone is 1 not found and broken is 1 failed.
// EMPTY and ADMIN end with no shares searched yet add nothing to the counts.
TEST_F(TargetOutcome, EachTargetSaysWhyItWasNotSearchedAndTheRunCountsThem) {
    const ShareFailure refused{TargetProblem::LogonRefused, "log-on refused for user ann"};
    hosts_["\\\\DEAD"].listFails =
        ShareFailure{TargetProblem::Unreachable, "host not answering after 3 s"};
    hosts_["\\\\NONAME"].listFails = ShareFailure{TargetProblem::Unreachable, "name not resolved"};
    // operator[] adds a computer that answers with an empty share list.
    hosts_["\\\\EMPTY"];
    hosts_["\\\\ADMIN"].shares = {"C$", "ADMIN$"};
    hosts_["\\\\PC"].shares = {"pub", "secret", "C$"};
    hosts_["\\\\PC"].refusedRoots["\\\\PC\\secret"] = refused;
    // gone and broken are not in PC's share list, so they are reached only when named as targets.
    hosts_["\\\\PC"].refusedRoots["\\\\PC\\gone"] = {TargetProblem::NotFound, "not found"};
    // Every share of this computer refuses: nothing of it was searched.
    hosts_["\\\\LOCKED"].shares = {"one", "two"};
    for (const char* share : {"\\\\LOCKED\\one", "\\\\LOCKED\\two"})
        hosts_["\\\\LOCKED"].refusedRoots[share] = {TargetProblem::AccessDenied, "access denied"};
    // A share that fails in any other way is not an empty share either.
    hosts_["\\\\PC"].refusedRoots["\\\\PC\\broken"] = {TargetProblem::Failed, "invalid argument"};

    struct Case {
        const char* target;
        const char* progress;
    } cases[] = {
        {"\\\\DEAD", "Stopped (Shared resources not found: host not answering after 3 s)"},
        {"\\\\NONAME", "Stopped (Shared resources not found: name not resolved)"},
        // A host that answered with no shares keeps the plain words.
        {"\\\\EMPTY", "Stopped (Shared resources not found)"},
        {"\\\\ADMIN",
         "Stopped (Shared resources not found: hidden shares only (C$, ADMIN$), searched when "
         "named)"},
        // pub was searched; secret refused the user.
        {"\\\\PC", "Stopped (Complete except \\\\PC\\secret: log-on refused for user ann)"},
        {"\\\\PC\\secret", "Stopped (\\\\PC\\secret: log-on refused for user ann)"},
        {"\\\\PC\\gone", "Stopped (\\\\PC\\gone: not found)"},
        {"\\\\LOCKED", "Stopped (\\\\LOCKED\\one: access denied; \\\\LOCKED\\two: access denied)"},
        {"\\\\PC\\broken", "Stopped (\\\\PC\\broken: invalid argument)"},
        // A hidden share that is named is walked.
        {"\\\\PC\\C$", "Stopped (Complete)"},
    };
    std::vector<std::string> targets, expected;
    for (const auto& c : cases) {
        targets.push_back(c.target);
        expected.push_back(c.progress);
    }
    EXPECT_EQ(run(targets), expected);
    EXPECT_EQ(outcome_, "Complete, 2 hosts unreachable, 2 log-ons refused, 1 target with access "
                        "denied, 1 target not found, 1 target failed");

    // The log has each incomplete target in the words of its row, and the outcome.
    const std::string text = log();
    // Every row except "Stopped (Complete)" must appear in the log as "GUI search: target:
    // progress". The "GUI" comes from the request's runLabel.
    for (const auto& c : cases) {
        const std::string line = std::string("GUI search: ") + c.target + ": " + c.progress;
        EXPECT_EQ(text.find(line) != std::string::npos,
                  std::string(c.progress) != "Stopped (Complete)")
            << line;
    }
    EXPECT_NE(text.find("GUI search: Complete, 2 hosts unreachable, 2 log-ons refused, 1 target "
                        "with access denied, 1 target not found, 1 target failed"),
              std::string::npos)
        << text;
}

// With one share searched and no problem, the outcome text is empty and nothing is logged under
// the run's label.
TEST_F(TargetOutcome, ACompleteRunHasNoOutcomeLine) {
    hosts_["\\\\PC"].shares = {"pub"};
    EXPECT_EQ(run({"\\\\PC"}), std::vector<std::string>{"Stopped (Complete)"});
    EXPECT_EQ(outcome_, "");
    EXPECT_EQ(log().find("GUI search: "), std::string::npos);
}

/// A share whose listing waits until the run is stopped.
class StopWaitingShare : public ShareClient {
public:
    // List marks that listing has begun, then polls the cancel token every 2 ms and fails only
    // once the run is cancelled. This keeps the worker busy until Stop arrives.
    explicit StopWaitingShare(std::atomic<bool>& listing) : listing_(listing) {}
    void Connect(const std::string&, const std::string&, const std::string&) override {}
    Status EnumShares(const std::string&, std::vector<std::string>&, const CancelToken*) override {
        return Status::Ok();
    }
    Status List(const std::string&, std::vector<DirEntry>& entries,
                const CancelToken* cancel) override {
        entries.clear();
        listing_ = true;
        while (!IsCancelled(cancel))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Status::Error("stopped");
    }
    // Never reached: List returns no entries.
    std::unique_ptr<ByteSource> Open(const std::string&, Status&) override { return nullptr; }

private:
    std::atomic<bool>& listing_;
};

// The stop is sent from inside the WaitUntil predicate, on the dispatcher's side, once the worker
// has begun listing. The stopped flag makes sure Stop is called just once. The worker ended by the
// stop must report "stopped by the user" and not "Complete". The run's outcome and log must say
// the same.
TEST_F(TargetOutcome, AWorkerThatStopEndedSaysSoInsteadOfComplete) {
    std::atomic<bool> listing{false};
    RunServices services;
    services.shareClient = [&] {
        return std::unique_ptr<ShareClient>(new StopWaitingShare(listing));
    };
    TThreadManager manager(dispatcher_, services);
    test::ThreadRows observer;
    manager.SetConfig(&config_);
    bool finished = false, stopped = false;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    SearchRequest request;
    request.masks = {"*.*"};
    request.runLabel = "GUI";
    request.onlySelected = true;
    request.selectedResources = {"\\\\PC\\pub"};
    manager.Start(request, observer);
    dispatcher_.WaitUntil([&] {
        if (listing && !stopped) {
            stopped = true;
            manager.Stop();
        }
        return finished;
    });
    ASSERT_EQ(observer.rows.size(), 1u);
    EXPECT_EQ(observer.rows[0].progress,
              "Stopped (stopped by the user)");
    EXPECT_EQ(manager.Outcome().Text(), "Stopped by the user");
    EXPECT_NE(log().find("GUI search: \\\\PC\\pub: Stopped (stopped by the user)"),
              std::string::npos);
}

} // namespace
} // namespace ferrisk
