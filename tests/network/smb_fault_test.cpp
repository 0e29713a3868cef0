// Whole search runs against a real smbd on loopback that fails under them: killed or frozen in
// the middle of a walk, a port that accepts and never answers, a folder whose permissions are
// taken away while the walk is on its way to it, and Stop while the worker waits on a server.
// Each run must end with the coordinator's texts within its time-outs.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "fault_support.h"
#include "network/smb_share_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace ferrisk {
namespace {

using namespace std::chrono_literals;
using test::FaultRunResult;
using test::SambaServer;

constexpr int kFolders = 120;
constexpr int kFilesPerFolder = 10;
constexpr int kLateFiles = 5;
constexpr int kAllFiles = kFolders * kFilesPerFolder + kLateFiles;

std::string folderName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "d%03d", n);
    return name;
}

/// A fresh smbd per test (some tests kill it) serving public\walk: 120 folders of 10 files,
/// walked in name order before the folder "zz_late" and its 5 files.
class SmbFault : public ::testing::Test {
protected:
    SearchRequest request; // the request of the next run
    void SetUp() override {
        if (const std::string reason = test::SambaSkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        for (int d = 0; d < kFolders; ++d)
            for (int f = 0; f < kFilesPerFolder; ++f)
                server_.Write("public", "walk/" + folderName(d) + "/f" + std::to_string(f) + ".txt",
                              "x");
        for (int f = 0; f < kLateFiles; ++f)
            server_.Write("public", "walk/zz_late/late" + std::to_string(f) + ".txt", "x");
        ASSERT_TRUE(server_.Start()) << "smbd did not start";
    }
    void TearDown() override {
        // A frozen server must be able to end.
        test::SignalSmbd(server_, SIGCONT);
    }

    /// SMB access with short time-outs, so that a fault shows within seconds.
    static RunServices services(int port, int serverTimeoutMs = 1500,
                                std::chrono::milliseconds helperTimeout = 4000ms) {
        RunServices s;
        s.shareClient = [=] {
            SmbOptions o;
            o.port = port;
            o.serverTimeoutMs = serverTimeoutMs;
            o.probeTimeoutMs = 1000;
            o.helperTimeout = helperTimeout;
            return std::unique_ptr<ShareClient>(new SmbShareClient(o));
        };
        return s;
    }

    FaultRunResult run(RunServices s, const std::vector<std::string>& targets,
                       std::function<void()> onFirstResults = {},
                       std::function<bool()> stopWhen = {}) {
        TThreadManager manager(dispatcher_, std::move(s));
        request.masks = {"*.txt"};
        request.onlySelected = true;
        request.selectedResources = targets;
        config_.THREADSCOUNT = 1; // targets one after the other: the rows keep their order
        return test::RunToTheEnd(dispatcher_, manager, request, config_, std::move(onFirstResults),
                                 std::move(stopWhen));
    }

    static bool hasLateFile(const FaultRunResult& r) {
        return std::any_of(r.names.begin(), r.names.end(), [](const std::string& n) {
            return n.find("zz_late") != std::string::npos;
        });
    }

    const std::string walk_ = "\\\\127.0.0.1\\public\\walk";
    test::TempDir dir_;
    test::ScopedEnv home_{"HOME", dir_.path().string()};
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    std::string dataRoot_ = DataFolder::Ensure();
    SambaServer server_;
    EventLoopDispatcher dispatcher_;
    TConfig config_{ConfigRole::ReadOnly};
};

// smbd dies (SIGKILL, every process of it) while the first worker is in the middle of the
// share: that worker ends with the lost host as its reason, the next target of the same host
// ends at once with "Shared resources not found" and why, and the run ends.
TEST_F(SmbFault, AServerKilledMidWalkEndsTheRunWithTheLostHost) {
    const FaultRunResult r = run(services(server_.Port()), {walk_, "\\\\127.0.0.1"},
                                 [&] { test::SignalSmbd(server_, SIGKILL); });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_GT(r.names.size(), 0u);
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.Progress()[0].rfind("Stopped (\\\\127.0.0.1: connection lost during the walk", 0),
              0u)
        << r.Progress()[0];
    EXPECT_EQ(r.Progress()[1], "Stopped (Shared resources not found: connection refused)");
    EXPECT_LT(r.total, 30s); // a refused port is told at once; nothing waits for a time-out
}

// smbd freezes (SIGSTOP): its port still takes connections but nothing answers. The worker's
// request runs into the server time-out (1.5 s here; libsmbclient tries once more at times, so
// 2 to 5 s), the host counts as lost, and the rest of the share is not waited for folder by
// folder.
TEST_F(SmbFault, AServerFrozenMidWalkEndsTheWorkerAfterOneTimeOut) {
    const FaultRunResult r = run(services(server_.Port(), 1500, 30000ms), {walk_},
                                 [&] { test::SignalSmbd(server_, SIGSTOP); });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.Progress()[0].rfind(
                  "Stopped (\\\\127.0.0.1: host stopped answering during the walk, waited ", 0),
              0u)
        << r.Progress()[0];
    // A few server time-outs, not one per folder (over 100 folders were left), and never the
    // helper time-out of 30 s.
    EXPECT_LT(r.total, 25s);
}

// A port that accepts connections and never says a word: each target waits for the server
// time-out once and ends with the coordinator's texts.
TEST_F(SmbFault, AServerThatAcceptsAndNeverAnswersEndsEachTargetAfterItsTimeOut) {
    test::SilentListener silent;
    const FaultRunResult r = run(services(silent.Port(), 1000, 3000ms), {"\\\\127.0.0.1", walk_});
    ASSERT_TRUE(r.finished) << "the run did not end";
    EXPECT_TRUE(r.names.empty());
    EXPECT_GE(silent.Accepted(), 1);
    ASSERT_EQ(r.rows.size(), 2u);
    // The port took the connection: the host is there, its SMB service never answered.
    EXPECT_EQ(r.Progress()[0].rfind("Stopped (Shared resources not found: host not answering after ",
                                    0),
              0u)
        << r.Progress()[0];
    EXPECT_EQ(r.Progress()[1].rfind("Stopped (\\\\127.0.0.1: host not answering after ", 0), 0u)
        << r.Progress()[1];
    EXPECT_LT(r.total, 30s); // two targets, each at most one helper time-out (3 s)
}

// Stop while the worker waits on a silent server with the product's own time-outs (20 s for
// the server, 45 s for the helper): the helper is ended and the run is over at once. The bound
// is an upper bound with room for a loaded machine, not a measurement.
TEST_F(SmbFault, StopEndsARunWaitingOnASilentServerWithinASecond) {
    test::SilentListener silent;
    const auto since = test::SteadyClock::now();
    const FaultRunResult r =
        run(services(silent.Port(), SmbOptions{}.serverTimeoutMs, SmbOptions{}.helperTimeout),
            {"\\\\127.0.0.1", walk_}, {},
            [&] { return silent.Accepted() >= 1 && test::SteadyClock::now() - since > 300ms; });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.afterStop.has_value());
    EXPECT_LT(*r.afterStop, 3s) << "Stop took " << r.afterStop->count() << " ms";
    ASSERT_EQ(r.rows.size(), 1u); // the second target is never started
    EXPECT_EQ(r.Progress()[0].rfind("Stopped (", 0), 0u);
}

// Stop in the middle of a walk of a live server ends the run after the folder entry the worker
// is on, and the row says the walk was stopped, not complete.
TEST_F(SmbFault, StopInTheMiddleOfAWalkEndsTheRunWithinASecond) {
    bool stopNow = false;
    const FaultRunResult r = run(
        services(server_.Port()), {walk_, "\\\\127.0.0.1"}, [&] { stopNow = true; },
        [&] { return stopNow; });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.afterStop.has_value());
    EXPECT_LT(*r.afterStop, 3s) << "Stop took " << r.afterStop->count() << " ms";
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"Stopped (stopped by the user)"});
}

// The permissions of a folder are taken away on the server while the walk is on its way to it:
// that folder yields nothing, every other folder is searched, and the walk counts as complete
// (an unreadable folder is skipped, it does not end the target).
TEST_F(SmbFault, AFolderWhosePermissionsChangeMidWalkIsSkipped) {
    const auto late = server_.Share("public") / "walk" / "zz_late";
    const FaultRunResult r =
        run(services(server_.Port()), {walk_}, [&] { ASSERT_EQ(::chmod(late.c_str(), 0), 0); });
    ::chmod(late.c_str(), 0755);
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_EQ(r.names.size(), static_cast<std::size_t>(kFolders * kFilesPerFolder));
    EXPECT_FALSE(hasLateFile(r));
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"Stopped (Complete)"});
}

} // namespace
} // namespace ferrisk
