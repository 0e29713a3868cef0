// Whole search runs of the FTP worker against a real FTP server on loopback that fails under
// them: killed or frozen in the middle of a walk, a port that accepts and never answers, a
// folder whose permissions are taken away while the walk is on its way to it, and Stop while
// the worker waits on a server. Each run must end with the coordinator's texts within its
// time-outs.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "fault_support.h"
#include "network/ftp_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sys/stat.h>

namespace ferrisk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::FaultRunResult;

constexpr int kFolders = 60;
constexpr int kFilesPerFolder = 10;
constexpr int kLateFiles = 5;
constexpr int kAllFiles = kFolders * kFilesPerFolder + kLateFiles;
const std::string kConnectFailed =
    std::string("Stopped (") + kFtpConnectFailed + ")";

/// An FTP server per test (some tests kill it) whose anonymous root holds 60 folders of 10
/// files, walked in listing (name) order before the folder "zz_late" and its 5 files.
class FtpFault : public ::testing::Test {
protected:
    SearchRequest request; // the request of the next run
    void SetUp() override {
        if (const std::string why = test::FtpTestServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        DataFolder::Ensure();
        // The server may run as nobody: every folder down to the files must be open to it.
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
        for (int d = 0; d < kFolders; ++d)
            for (int f = 0; f < kFilesPerFolder; ++f)
                dir_.write("srv/d" + std::to_string(100 + d) + "/f" + std::to_string(f) + ".txt",
                           "x");
        for (int f = 0; f < kLateFiles; ++f)
            dir_.write("srv/zz_late/late" + std::to_string(f) + ".txt", "x");
    }
    void TearDown() override { server_.Signal(SIGCONT); }

    void serve(bool asNobody = false) {
        ASSERT_TRUE(server_.Start(root(), asNobody)) << "the FTP server did not start";
    }
    fs::path root() const { return dir_.path() / "srv"; }

    /// A run whose only worker is the FTP worker, searching `hosts` in order as "anonymous".
    FaultRunResult run(const std::vector<std::string>& hosts, FtpClient::Settings settings,
                       std::function<void()> onFirstResults = {},
                       std::function<bool()> stopWhen = {}) {
        std::vector<TSearchFTP::Server> servers;
        for (const auto& host : hosts)
            servers.push_back({-1, host, "anonymous", "ferrisk@example.com"});
        RunServices services;
        services.ftpWorker = [=](RunLink& m, const RunPlan& plan) -> std::unique_ptr<TRunThread> {
            return MakeFtpWorker(m, plan, servers, settings);
        };
        TThreadManager manager(dispatcher_, services);
        request.masks = {"*.txt"};
        config_.SEARCHONFTP = true;
        config_.SEARCHONLOCAL = false;
        config_.SEARCHOPTION = 1; // no share targets
        return test::RunToTheEnd(dispatcher_, manager, request, config_, std::move(onFirstResults),
                                 std::move(stopWhen));
    }

    /// Time-outs short enough for a fault to show within seconds.
    static FtpClient::Settings shortTimeOuts() {
        FtpClient::Settings s;
        s.connectTimeout = 1s;
        s.stallTimeout = 1s;
        return s;
    }

    test::TempDir dir_;
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    test::FtpServerProcess server_;
    EventLoopDispatcher dispatcher_;
    TConfig config_{ConfigRole::ReadOnly};
};

/// A run whose server was killed after the first results: it ended with the files found
/// before, and with "Can't connect to ftp server" rather than as searched to the end.
void expectKilledServerGivenUp(const FaultRunResult& r) {
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_GT(r.names.size(), 0u);
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    // The files whose reading the kill broke off are counted as not searched.
    ASSERT_EQ(r.Progress().size(), 1u);
    EXPECT_EQ(std::regex_replace(r.Progress()[0], std::regex(", [0-9]+ files? not searched"), ""),
              kConnectFailed);
    EXPECT_LT(r.total, 30s); // a refused port is told at once
}

// The server process dies (SIGKILL) in the middle of the walk. The folders left are not
// reported as searched: the worker ends with "Can't connect to ftp server".
TEST_F(FtpFault, AServerKilledMidWalkEndsTheWorkerWithCantConnect) {
    serve();
    expectKilledServerGivenUp(
        run({server_.Host()}, FtpClient::Settings{}, [&] { server_.Kill(); }));
}

// The same while the worker reads files for a content test: the read that finds the server
// gone ends the worker with the same text, instead of each file left failing in turn.
TEST_F(FtpFault, AServerKilledWhileFilesAreReadEndsTheWorkerWithCantConnect) {
    serve();
    request.searchText = "x";
    expectKilledServerGivenUp(
        run({server_.Host()}, FtpClient::Settings{}, [&] { server_.Kill(); }));
}

// The server freezes (SIGSTOP): its port still takes connections but nothing answers. The
// worker waits for one time-out and gives the server up, instead of waiting for each of the
// fifty-odd folders left in turn (a minute here, hours with the usual time-outs).
TEST_F(FtpFault, AServerFrozenMidWalkIsGivenUpAfterOneTimeOut) {
    serve();
    const FaultRunResult r =
        run({server_.Host()}, shortTimeOuts(), [&] { server_.Signal(SIGSTOP); });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kConnectFailed});
    EXPECT_LT(r.total, 20s);
}

// A port that accepts connections and never sends its greeting: the log-on fails after the
// connect time-out, the worker goes on with the next server, and its row keeps the failure.
TEST_F(FtpFault, AServerThatAcceptsAndNeverAnswersIsSkippedAfterItsTimeOut) {
    serve();
    test::SilentListener silent;
    FtpClient::Settings settings;
    settings.connectTimeout = 2s;
    const FaultRunResult r =
        run({"127.0.0.1:" + std::to_string(silent.Port()), server_.Host()}, settings);
    ASSERT_TRUE(r.finished) << "the run did not end";
    EXPECT_GE(silent.Accepted(), 1);
    EXPECT_EQ(r.names.size(), static_cast<std::size_t>(kAllFiles)); // the second server
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kConnectFailed});
    EXPECT_LT(r.total, 30s);
}

// Stop while the worker waits for the greeting of a silent server, with the product's own
// time-outs (20 s to log on, 60 s for a reply). The bound is an upper bound with room for a
// loaded machine, not a measurement.
TEST_F(FtpFault, StopEndsARunWaitingOnASilentServerWithinASecond) {
    test::SilentListener silent;
    const auto since = test::SteadyClock::now();
    const FaultRunResult r =
        run({"127.0.0.1:" + std::to_string(silent.Port())}, FtpClient::Settings{}, {},
            [&] { return silent.Accepted() >= 1 && test::SteadyClock::now() - since > 300ms; });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.afterStop.has_value());
    EXPECT_LT(*r.afterStop, 3s) << "Stop took " << r.afterStop->count() << " ms";
    EXPECT_EQ(r.Progress().size(), 1u);
    EXPECT_EQ(r.Progress()[0].rfind("Stopped (", 0), 0u);
}

// Stop in the middle of the walk of a live server.
TEST_F(FtpFault, StopInTheMiddleOfAWalkEndsTheRunWithinASecond) {
    serve();
    bool stopNow = false;
    const FaultRunResult r = run(
        {server_.Host()}, FtpClient::Settings{}, [&] { stopNow = true; }, [&] { return stopNow; });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.afterStop.has_value());
    EXPECT_LT(*r.afterStop, 3s) << "Stop took " << r.afterStop->count() << " ms";
    EXPECT_LT(r.names.size(), static_cast<std::size_t>(kAllFiles));
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"Stopped (stopped by the user)"});
}

// The permissions of a folder are taken away on the server (which runs as nobody) while the
// walk is on its way to it: that folder is abandoned, every other one is searched, and the
// server does not count as lost.
TEST_F(FtpFault, AFolderWhosePermissionsChangeMidWalkIsAbandonedAlone) {
    serve(true);
    const fs::path late = root() / "zz_late";
    const FaultRunResult r = run({server_.Host()}, FtpClient::Settings{},
                                 [&] { ASSERT_EQ(::chmod(late.c_str(), 0), 0); });
    ::chmod(late.c_str(), 0755);
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_EQ(r.names.size(), static_cast<std::size_t>(kFolders * kFilesPerFolder));
    EXPECT_TRUE(std::none_of(r.names.begin(), r.names.end(), [](const std::string& n) {
        return n.find("zz_late") != std::string::npos;
    }));
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"Stopped (Complete)"});
}

} // namespace
} // namespace ferrisk
