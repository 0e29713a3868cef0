// The bound on one SMB folder listing: a server that goes on listing entries without end once
// filled 2 GB of memory. The helper is replaced by tests/servers/endless_smb_helper.py, which
// speaks the helper's protocol and lists as many entries as the test asks for, or without end.
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "ftp_test_server.h"
#include "network/smb_share_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

std::string endlessHelper() {
    return (fs::path(FERRISK_FIXTURES_DIR).parent_path() / "servers" / "endless_smb_helper.py")
        .string();
}

class SmbListingBound : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(test::FtpTestServer::kPython, X_OK) != 0)
            GTEST_SKIP() << test::FtpTestServer::kPython << " is missing";
    }
    static SmbOptions options(std::size_t maxEntries) {
        SmbOptions o;
        o.helperPath = endlessHelper();
        o.maxListingEntries = maxEntries;
        o.helperTimeout = std::chrono::milliseconds(20000);
        return o;
    }
    static constexpr char kFolder[] = "\\\\127.0.0.1\\public\\big\\";
};

TEST_F(SmbListingBound, AListingBeyondTheBoundEndsTheTargetAndTheHelper) {
    struct Case {
        std::optional<int> listed; // entries the helper lists; none: without end
        std::size_t bound;
        bool ok;
    } cases[] = {
        {5000, 5000, true},
        {5001, 5000, false},
        {std::nullopt, 5000, false},
        {std::nullopt, 1, false},
    };
    for (const auto& c : cases) {
        std::optional<test::ScopedEnv> limit;
        if (c.listed)
            limit.emplace("FERRISK_TEST_ENTRIES", std::to_string(*c.listed));
        const std::string what =
            (c.listed ? std::to_string(*c.listed) : std::string("endless")) + " entries, bound " +
            std::to_string(c.bound);
        SmbShareClient client(options(c.bound));
        std::vector<DirEntry> entries;
        const Status listed = client.List(kFolder, entries, nullptr);
        if (c.ok) {
            EXPECT_TRUE(listed) << what << ": " << listed.message();
            EXPECT_EQ(entries.size(), static_cast<std::size_t>(*c.listed)) << what;
            EXPECT_EQ(client.FailureText(), "") << what;
            continue;
        }
        const std::string why =
            std::string(kFolder) + ": the folder lists more than " + std::to_string(c.bound) +
            " entries";
        EXPECT_FALSE(listed) << what;
        EXPECT_EQ(listed.message(), why) << what;
        EXPECT_TRUE(entries.empty()) << what;
        EXPECT_EQ(client.FailureText(), why) << what; // the target ends with it
        if (c.listed)
            continue; // the helper ended the listing itself
        EXPECT_EQ(client.Helper().Pid(), 0) << what; // the helper was ended, not left sending
        // The helper cannot be asked anything more: later requests fail at once.
        EXPECT_FALSE(client.List(kFolder, entries, nullptr)) << what;
        EXPECT_EQ(client.FailureText(), why) << what;
    }
}

// A share target whose folder lists without end, beside a local folder: the share's worker
// ends with the reason and a log line, and the run goes on to search the local folder.
TEST_F(SmbListingBound, TheRunGoesOnWithItsOtherTargets) {
    test::TempDir dir;
    test::ScopedEnv dataHome("XDG_DATA_HOME", (dir.path() / "data").string());
    DataFolder::Ensure();
    dir.write("local/a.txt", "x");
    dir.write("local/sub/b.txt", "x");
    LoggingEnabled = true;
    ASSERT_TRUE(StartActivityLog(DataFolderPath() + "/ferrisk.log").ok());

    EventLoopDispatcher dispatcher;
    RunServices services;
    services.shareClient = [] {
        return std::unique_ptr<ShareClient>(new SmbShareClient(options(3000)));
    };
    TThreadManager manager(dispatcher, services);
    TConfig config(ConfigRole::ReadOnly);
    config.THREADSCOUNT = 2;
    SearchRequest request;
    request.masks = {"*.txt"};
    request.onlySelected = true;
    request.selectedResources = {"\\\\127.0.0.1\\public\\big", (dir.path() / "local").string()};
    struct Ends : TableSink {
        void TargetStarted(int target, TargetKind, const std::string&) override {
            ended.resize(static_cast<std::size_t>(target) + 1);
        }
        void TargetEnded(int target, const TargetEnd& end) override {
            ended.at(static_cast<std::size_t>(target)) =
                end.message.empty() ? "complete" : end.message;
        }
        std::vector<std::string> ended;
    } observer;
    manager.SetConfig(&config);
    bool finished = false;
    manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
    manager.Start(request, observer);
    dispatcher.WaitUntil([&] { return finished; });
    dispatcher.RunPending();
    StopActivityLog();
    LoggingEnabled = false;

    const std::string why = std::string(kFolder) + ": the folder lists more than 3000 entries";
    EXPECT_EQ(observer.ended, (std::vector<std::string>{why, "complete"}));
    EXPECT_EQ(manager.FoundCount(), 2); // both files of the local folder
    const std::string log = test::readFile(DataFolderPath() + "/ferrisk.log");
    EXPECT_NE(log.find("Skipped: " + std::string(kFolder) + " (" + why +
                       "; the rest of the target is not searched)"),
              std::string::npos)
        << log;
}

} // namespace
} // namespace ferrisk
