// The share walker over a real smbd on loopback: share and computer targets, post-order walks
// with "\\" result names, mask passes, content tests over SMB, the excluding list, stored
// credentials, and a dead host that ends its worker with the text the user sees.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "network/smb_share_client.h"
#include "samba_server.h"
#include "support/test_support.h"
#include "support/thread_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ferrisk {
namespace {

using test::SambaServer;

class ShareWalk : public ::testing::Test {
protected:
    SearchRequest request; // the request of the next run
    static void SetUpTestSuite() {
        if (!test::SambaSkipReason().empty())
            return;
        server_ = new SambaServer();
        if (!server_->Start()) {
            delete server_;
            server_ = nullptr;
            return;
        }
        for (const char* f : {"top.txt", "a/a1.txt", "a/b/deep.txt", "a/b/c/deeper.txt",
                              "a/b/c/d/e/f/g/deepest.txt", "B2/other.log", "a/skip/x.txt"})
            server_->Write("public", std::string("tree/") + f, std::string("content of ") + f);
        server_->Write("public", "tree/needle.doc", std::string(300000, 'x') + "Needle");
        server_->Write("public", "tree/.hidden.txt", "hidden");
        server_->Write("secret", "private.txt", "secret");
        server_->Write("admin", "adm.txt", "admin");
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        if (const std::string reason = test::SambaSkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        ASSERT_NE(server_, nullptr) << "smbd did not start";
    }

    RunServices services(int port) const {
        RunServices s;
        s.shareClient = [port] {
            SmbOptions o;
            o.port = port;
            o.serverTimeoutMs = 5000;
            o.probeTimeoutMs = 1000;
            return std::unique_ptr<ShareClient>(new SmbShareClient(o));
        };
        return s;
    }

    std::vector<std::string> run(const std::vector<std::string>& targets, const std::string& masks,
                                 const std::string& text = {}, int port = 0) {
        TThreadManager manager(dispatcher_, services(port ? port : server_->Port()));
        request.masks = SplitList(masks);
        request.searchText = text;
        request.onlySelected = true;
        request.selectedResources = targets;
        manager.SetConfig(&config_);
        results_ = ResultStore(); // each run shows only its own rows
        bool finished = false;
        manager.OnFinished = [&](TThreadManager&, const std::string&) { finished = true; };
        manager.Start(request, observer_);
        dispatcher_.WaitUntil([&] { return finished; });
        std::vector<std::string> names;
        for (int row = 0; row < results_.Count(); ++row)
            names.push_back(results_.Filename(row));
        return names;
    }

    static SambaServer* server_;
    test::TempDir dir_;
    test::ScopedEnv home_{"HOME", dir_.path().string()};
    test::ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    std::string dataRoot_ = DataFolder::Ensure();
    EventLoopDispatcher dispatcher_;
    TConfig config_{ConfigRole::ReadOnly};
    ResultStore results_;
    test::ThreadRows observer_{results_};
};

SambaServer* ShareWalk::server_ = nullptr;

TEST_F(ShareWalk, WalksAShareFolderInPostOrderWithBackslashNames) {
    const std::string t = "\\\\127.0.0.1\\public\\tree\\";
    EXPECT_EQ(
        run({"\\\\127.0.0.1\\public\\tree"}, "*.txt"),
        (std::vector<std::string>{t + "a\\b\\c\\d\\e\\f\\g\\deepest.txt", t + "a\\b\\c\\deeper.txt",
                                  t + "a\\b\\deep.txt", t + "a\\skip\\x.txt", t + "a\\a1.txt",
                                  t + ".hidden.txt", t + "top.txt"}));
    ASSERT_EQ(observer_.rows.size(), 1u);
    EXPECT_EQ(observer_.rows[0].progress,
              "Stopped (Complete)");
}

// loopdir/{a,b} -> . on the server: every level shows the same folder again, two ways. The walk
// ran until it was killed, printing the same file thousands of times; now each link back up
// is noticed by the folder's file number and not walked.
TEST_F(ShareWalk, LinksBackUpTheTreeAreNotWalkedAgain) {
    server_->Write("public", "loop/loopdir/only.txt", "x");
    const auto folder = server_->Share("public") / "loop" / "loopdir";
    std::error_code ec;
    std::filesystem::create_directory_symlink(".", folder / "a", ec);
    std::filesystem::create_directory_symlink(".", folder / "b", ec);
    ASSERT_FALSE(ec) << ec.message();
    const std::string t = "\\\\127.0.0.1\\public\\loop\\";
    const auto names = run({"\\\\127.0.0.1\\public\\loop"}, "*.txt");
    EXPECT_EQ(names, std::vector<std::string>{t + "loopdir\\only.txt"});
    for (int j : {1, 4}) {
        config_.THREADSCOUNT = j;
        EXPECT_EQ(run({"\\\\127.0.0.1\\public\\loop"}, "*.txt"), names) << j;
    }
}

TEST_F(ShareWalk, MaskPassesAndContentTestsReadTheFilesOverSmb) {
    const std::string t = "\\\\127.0.0.1\\public\\tree\\";
    // One pass per mask; a file that both masks take is reported once.
    EXPECT_EQ(run({"\\\\127.0.0.1\\public\\tree\\a\\b"}, "deep*;*.txt"),
              (std::vector<std::string>{t + "a\\b\\c\\d\\e\\f\\g\\deepest.txt",
                                        t + "a\\b\\c\\deeper.txt", t + "a\\b\\deep.txt"}));
    // The text lies 300,000 bytes into the file: the reads go block by block.
    EXPECT_EQ(run({"\\\\127.0.0.1\\public\\tree"}, "*.*", "needle"),
              (std::vector<std::string>{t + "needle.doc"}));
}

TEST_F(ShareWalk, TheExcludingListSkipsFoldersWhateverTheirCase) {
    config_.SEARCHOPTION = 2;
    config_.ListComputers = {"\\\\127.0.0.1\\PUBLIC\\TREE\\A"};
    const std::string t = "\\\\127.0.0.1\\public\\tree\\";
    EXPECT_EQ(run({"\\\\127.0.0.1\\public\\tree"}, "*.txt"),
              (std::vector<std::string>{t + ".hidden.txt", t + "top.txt"}));
}

TEST_F(ShareWalk, AComputerTargetWalksItsVisibleDiskSharesWithStoredCredentials) {
    auto has = [](const std::vector<std::string>& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    auto progress = [&] {
        return observer_.rows.back().progress;
    };
    const auto anonymous = run({"\\\\127.0.0.1"}, "*.txt");
    EXPECT_TRUE(has(anonymous, "\\\\127.0.0.1\\public\\tree\\top.txt"));
    // Hidden shares hold the files of the visible ones again: a computer's walk leaves them out.
    EXPECT_FALSE(has(anonymous, "\\\\127.0.0.1\\admin$\\adm.txt"));
    EXPECT_FALSE(has(anonymous, "\\\\127.0.0.1\\secret\\private.txt"));
    // The guest account may not enter "secret": the target is complete but for it.
    EXPECT_EQ(progress(), "Stopped (Complete except \\\\127.0.0.1\\secret: access denied)");

    // Named, a hidden share is walked.
    EXPECT_TRUE(has(run({"\\\\127.0.0.1\\admin$"}, "*.txt"), "\\\\127.0.0.1\\admin$\\adm.txt"));
    EXPECT_EQ(progress(), "Stopped (Complete)");

    {
        TNetworkPasswords passwords;
        passwords.Add("\\\\127.0.0.1", SambaServer::kUser, SambaServer::kPassword);
    }
    const auto loggedOn = run({"\\\\127.0.0.1"}, "*.txt");
    EXPECT_TRUE(has(loggedOn, "\\\\127.0.0.1\\secret\\private.txt"));
    EXPECT_TRUE(has(loggedOn, "\\\\127.0.0.1\\public\\tree\\top.txt"));
    EXPECT_EQ(progress(), "Stopped (Complete)");
}

// A stored password that the server refuses: the row names the user, never the password.
TEST_F(ShareWalk, ARefusedLogOnIsToldWithTheUserItWasTriedFor) {
    {
        TNetworkPasswords passwords;
        passwords.Add("\\\\127.0.0.1\\secret", SambaServer::kUser, "not-the-password");
    }
    const auto found = run({"\\\\127.0.0.1\\secret"}, "*.*");
    EXPECT_EQ(std::count_if(found.begin(), found.end(),
                            [](const std::string& n) { return n.find("\\secret\\") != n.npos; }),
              0);
    const std::string text = observer_.rows.back().progress;
    EXPECT_EQ(text, "Stopped (\\\\127.0.0.1\\secret: log-on refused for user alice)");
    EXPECT_EQ(text.find("not-the-password"), std::string::npos);
}

TEST_F(ShareWalk, ADeadHostEndsItsWorkerWithSharedResourcesNotFoundAndTheReason) {
    const int deadPort = test::FreeLoopbackPort();
    EXPECT_TRUE(run({"\\\\127.0.0.1"}, "*.*", {}, deadPort).empty());
    ASSERT_EQ(observer_.rows.size(), 1u);
    EXPECT_EQ(observer_.rows[0].progress,
              "Stopped (Shared resources not found: connection refused)");

    // A share target of a dead host has no share list to fail; its walk says what went wrong.
    observer_.rows.clear();
    EXPECT_TRUE(run({"\\\\127.0.0.1\\public"}, "*.*", {}, deadPort).empty());
    ASSERT_EQ(observer_.rows.size(), 1u);
    EXPECT_EQ(observer_.rows[0].progress,
              "Stopped (\\\\127.0.0.1: connection refused)");

    // A share that does not exist is not an empty one.
    observer_.rows.clear();
    EXPECT_TRUE(run({"\\\\127.0.0.1\\nosuch"}, "*.*").empty());
    ASSERT_EQ(observer_.rows.size(), 1u);
    EXPECT_EQ(observer_.rows[0].progress,
              "Stopped (\\\\127.0.0.1\\nosuch: not found)");
}

// Archives on a share are read through the share like any file: ZIP through a private copy (it
// needs random access), TAR as a stream; the rows hold the share path, "|" and the entry.
TEST_F(ShareWalk, EntriesOfArchivesOnAShareAreSearched) {
    for (const char* name : {"plain.zip", "plain.tar.gz", "nested.zip", "corrupt.zip"})
        server_->Write("public", std::string("arch/") + name,
                       test::readFile(test::fixture(std::string("archives/") + name)));
    server_->Write("public", "arch/readme.txt", "the hidden needle");
    const std::string t = "\\\\127.0.0.1\\public\\arch\\";
    auto names = run({"\\\\127.0.0.1\\public\\arch"}, "*.txt", "hidden NEEDLE");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{t + "nested.zip|inner.tar.gz|deep/inner.txt",
                                               t + "plain.tar.gz|docs/hello.txt",
                                               t + "plain.zip|docs/hello.txt",
                                               t + "readme.txt"}));
}

} // namespace
} // namespace ferrisk
