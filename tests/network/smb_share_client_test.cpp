// SmbShareClient against a real smbd on loopback: share lists with their types, folder
// listings with DOS attributes, credentials for exactly their resource, block reads, names that
// need encoding, and dead, hung or crashed counterparts that end a request instead of hanging.
#include "catalogues/date_time.h"
#include "engine/results/results_table.h"
#include "network/smb_share_client.h"
#include "samba_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <utime.h>

namespace ferrisk {
namespace {

using test::SambaServer;

class SmbShareClientTest : public ::testing::Test {
protected:
    // Starts one smbd for the whole suite; when a skip reason exists nothing is started, and a
    // failed Start leaves server_ null so SetUp reports it instead of each test using a dead
    // server.
    static void SetUpTestSuite() {
        if (!test::SambaSkipReason().empty())
            return;
        server_ = new SambaServer();
        if (!server_->Start()) {
            delete server_;
            server_ = nullptr;
        }
    }
    // Runs once after the last test; deleting a null pointer does nothing when the server never
    // started.
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // The skip check comes before the null check, so a machine without Samba skips these tests
    // instead of failing them with "smbd did not start".
    void SetUp() override {
        if (const std::string reason = test::SambaSkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        ASSERT_NE(server_, nullptr) << "smbd did not start";
    }

    // Points each client at the suite's own server port; the two timeouts stop a test from waiting
    // long on a slow server.
    SmbOptions options() const {
        SmbOptions o;
        o.port = server_->Port();
        o.serverTimeoutMs = 5000;
        o.probeTimeoutMs = 1000;
        return o;
    }
    std::string root(const std::string& share) const { return "\\\\127.0.0.1\\" + share + "\\"; }

    // Keeps only the read-only, hidden, system and directory bits of each entry, so other bits the
    // server reports do not disturb the comparisons; a repeated name keeps the last entry's bits.
    static std::map<std::string, std::uint32_t> attributesOf(const std::vector<DirEntry>& entries) {
        std::map<std::string, std::uint32_t> out;
        for (const auto& e : entries)
            out[e.name] =
                e.attributes & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory);
        return out;
    }

    // Shared by every test and owned by the suite; a test that calls Stop on it must Start it
    // again for the tests after it.
    static SambaServer* server_;
    // Declared before homeEnv_ on purpose: members are built in declaration order, so the
    // directory exists before HOME is pointed at its path.
    test::TempDir home_;
    // libsmbclient reads $HOME/.smb/smb.conf: the tests must not depend on the developer's.
    test::ScopedEnv homeEnv_{"HOME", home_.path().string()};
};

// Starts null so SetUp fails cleanly if SetUpTestSuite returned early.
SambaServer* SmbShareClientTest::server_ = nullptr;

TEST_F(SmbShareClientTest, ListsSharesWithTheirTypesAndEnumeratesOnlyDiskShares) {
    SmbShareClient client(options());
    TArrShareInfo shares;
    // The last argument is the optional cancel token; nullptr means the request cannot be stopped.
    ASSERT_TRUE(client.ListShares("\\\\127.0.0.1", shares, nullptr));
    // A map makes the comparison independent of the order the server lists shares in.
    std::map<std::string, std::int32_t> types;
    for (const auto& s : shares)
        types[s.ShareName] = s.ShareType;
    const std::map<std::string, std::int32_t> expected{
        {"public", kShareDisk}, {"secret", kShareDisk},   {"admin$", kShareDisk | kShareSpecial},
        {"print$", kShareDisk}, {"queue", kSharePrinter}, {"IPC$", kShareIpc | kShareSpecial},
    };
    // print$ is typed as a plain disk share, yet below it lands among the hidden shares, so hiding
    // also follows the trailing $ of the name.
    EXPECT_EQ(types, expected);

    // Without the leading backslashes the computer is the same.
    TArrShareInfo again;
    ASSERT_TRUE(client.ListShares("127.0.0.1", again, nullptr));
    // Only the counts are compared; the full check was done on the first listing.
    EXPECT_EQ(again.size(), shares.size());

    // A computer's walk takes its visible disk shares; the hidden ones are named apart.
    std::vector<std::string> disk;
    ASSERT_TRUE(client.EnumShares("\\\\127.0.0.1", disk, nullptr));
    // Sorted because the test does not rely on the order EnumShares returns.
    std::sort(disk.begin(), disk.end());
    EXPECT_EQ(disk, (std::vector<std::string>{"\\\\127.0.0.1\\public", "\\\\127.0.0.1\\secret"}));
    std::vector<std::string> hidden = client.HiddenShares();
    std::sort(hidden.begin(), hidden.end());
    EXPECT_EQ(hidden, (std::vector<std::string>{"\\\\127.0.0.1\\admin$", "\\\\127.0.0.1\\print$"}));

    // A share or folder target has no shares of its own.
    std::vector<std::string> none;
    // A share or folder target is a success with nothing added, not an error.
    EXPECT_TRUE(client.EnumShares("\\\\127.0.0.1\\public\\sub", none, nullptr));
    EXPECT_TRUE(none.empty());
}

TEST_F(SmbShareClientTest, ListsFoldersWithSizesTimesAndDosAttributes) {
    // Files are written straight into the share's directory on disk, then read back over SMB.
    server_->Write("secret", "attrs/plain.txt", "12345");
    server_->Write("secret", "attrs/hidden.txt", "h");
    server_->Write("secret", "attrs/system.txt", "s");
    server_->Write("secret", "attrs/readonly.txt", "r");
    server_->Write("secret", "attrs/.dotfile", "d");
    server_->Mkdir("secret", "attrs/Folder");
    // Write returns the local path, so utime can give the file a known modification time that
    // lastWrite must match through FromTimeT.
    const auto dated = server_->Write("secret", "attrs/dated.bin", std::string(70000, 'x'));
    utimbuf times{};
    times.actime = times.modtime = 1700000000; // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(::utime(dated.c_str(), &times), 0);
    // The DOS attributes are set on the server's side; the listing must report them.
    ASSERT_TRUE(server_->SetMode("attrs/hidden.txt", "+h"));
    ASSERT_TRUE(server_->SetMode("attrs/system.txt", "+s"));
    ASSERT_TRUE(server_->SetMode("attrs/readonly.txt", "+r"));

    SmbShareClient client(options());
    // Credentials for the secret share, which refuses a client that has none.
    client.Connect("\\\\127.0.0.1\\secret", SambaServer::kUser, SambaServer::kPassword);
    std::vector<DirEntry> entries;
    ASSERT_TRUE(client.List(root("secret") + "attrs\\", entries, nullptr));
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    // Name order ignoring case, "." and ".." left out, hidden entries included.
    EXPECT_EQ(names, (std::vector<std::string>{".dotfile", "dated.bin", "Folder", "hidden.txt",
                                               "plain.txt", "readonly.txt", "system.txt"}));
    // at() throws on a missing name, so a dropped entry fails the test instead of comparing as 0.
    const auto attributes = attributesOf(entries);
    EXPECT_EQ(attributes.at("plain.txt"), 0u);
    EXPECT_EQ(attributes.at("hidden.txt"), kAttrHidden);
    EXPECT_EQ(attributes.at("system.txt"), kAttrSystem);
    EXPECT_EQ(attributes.at("readonly.txt"), kAttrReadOnly);
    EXPECT_EQ(attributes.at(".dotfile"), kAttrHidden); // Samba hides dot files
    EXPECT_EQ(attributes.at("Folder"), kAttrDirectory);
    for (const auto& e : entries) {
        if (e.name == "Folder") {
            EXPECT_TRUE(e.isFolder);
        }
        if (e.name == "dated.bin") {
            EXPECT_FALSE(e.isFolder);
            EXPECT_EQ(e.size, 70000);
            EXPECT_EQ(e.lastWrite, FromTimeT(1700000000));
        }
        if (e.name == "plain.txt") {
            EXPECT_EQ(e.size, 5);
        }
    }
}

// Each case gets a fresh client, so credentials from one case cannot carry into the next.
TEST_F(SmbShareClientTest, HandsCredentialsToExactlyTheirResource) {
    server_->Write("secret", "secret.txt", "top secret");
    struct Case {
        const char* resource; // empty: no credentials
        const char* password;
        bool readable;
    } cases[] = {
        {"", "", false},
        {"\\\\127.0.0.1\\secret", SambaServer::kPassword, true},
        {"\\\\127.0.0.1", SambaServer::kPassword, true},          // the computer covers its shares
        {"\\\\127.0.0.1\\public", SambaServer::kPassword, false}, // another share
        {"\\\\LOCALHOST", SambaServer::kPassword, false},         // another computer name
        {"\\\\127.0.0.1\\secret", "wrong", false},
    };
    for (const auto& c : cases) {
        SmbShareClient client(options());
        // An empty resource skips Connect, so the secret share is listed anonymously and must be
        // refused.
        if (*c.resource)
            client.Connect(c.resource, SambaServer::kUser, c.password);
        std::vector<DirEntry> entries;
        // A Status is tested both through ok() and as a bool elsewhere; message() carries the
        // server's reason.
        const Status listed = client.List(root("secret"), entries, nullptr);
        EXPECT_EQ(listed.ok(), c.readable)
            << c.resource << " " << c.password << ": " << listed.message();
        // A refused share is not a lost host: the rest of the walk goes on.
        EXPECT_EQ(client.FailureText(), "") << c.resource;
        // The public share must still list after every case, even a wrong password, showing that a
        // refusal did not mark the host as lost.
        std::vector<DirEntry> publicEntries;
        EXPECT_TRUE(client.List(root("public"), publicEntries, nullptr)) << c.resource;
    }
}

TEST_F(SmbShareClientTest, ReadsFilesInBlocksWhateverTheBufferSize) {
    // Numbered lines make a repeated or misplaced block change the content, so a wrong offset
    // cannot pass.
    std::string content;
    for (int i = 0; content.size() < 3'500'000; ++i)
        content += "line " + std::to_string(i) + "\n";
    server_->Write("public", "big/data.txt", content);
    SmbShareClient client(options());
    // 1000 bytes forces thousands of reads; 4u << 20 is 4194304 bytes, more than the roughly 3.5
    // MB file, so one read may return all of it.
    for (const std::size_t block : {std::size_t{1000}, std::size_t{65536}, std::size_t{4u << 20}}) {
        Status opened;
        // Each block size opens its own source, so every pass starts at offset 0.
        auto source = client.Open(root("public") + "big\\data.txt", opened);
        ASSERT_TRUE(source) << opened.message();
        EXPECT_EQ(source->Size(), static_cast<std::int64_t>(content.size()));
        std::string read;
        std::vector<char> buffer(block);
        for (;;) {
            // A count of 0 marks the end of the file; a failed status stops the test at once.
            const ReadResult r = source->Read(buffer);
            ASSERT_TRUE(r.status) << r.status.message();
            if (r.count == 0)
                break;
            read.append(buffer.data(), r.count);
        }
        EXPECT_EQ(read, content) << block;
    }
    Status missing;
    // A missing file fails the request only: the empty FailureText shows the host is still usable.
    EXPECT_FALSE(client.Open(root("public") + "big\\missing.txt", missing));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(client.FailureText(), "");
}

TEST_F(SmbShareClientTest, NamesThatNeedEncodingListAndOpen) {
    // A literal percent sequence is among the names, so a name decoded twice would open a
    // different file.
    const char* names[] = {"100% sure.txt", "a b  c.txt",          "Zürich ünï.txt",
                           "cost$.txt",     "semi;colon#hash.txt", "%41.txt"};
    // Each file holds its own name, so reading it back proves the right file was opened.
    for (const char* name : names)
        server_->Write("public", std::string("odd names/") + name, name);
    SmbShareClient client(options());
    std::vector<DirEntry> entries;
    ASSERT_TRUE(client.List(root("public") + "odd names\\", entries, nullptr));
    // std::size(names) is 6; any entry lost or added through encoding changes the count.
    ASSERT_EQ(entries.size(), std::size(names));
    for (const auto& entry : entries) {
        Status opened;
        auto source = client.Open(root("public") + "odd names\\" + entry.name, opened);
        ASSERT_TRUE(source) << entry.name << ": " << opened.message();
        char buffer[256];
        const ReadResult r = source->Read(buffer);
        EXPECT_EQ(std::string(buffer, r.count), entry.name);
    }
}

TEST_F(SmbShareClientTest, AHostWithoutSmbFailsFastAndStaysFailed) {
    SmbOptions o = options();
    // The port has no listener, so the connection is refused at once instead of timing out.
    o.port = test::FreeLoopbackPort(); // nothing listens there
    SmbShareClient client(o);
    std::vector<std::string> shares;
    EXPECT_FALSE(client.EnumShares("\\\\127.0.0.1", shares, nullptr));
    EXPECT_TRUE(shares.empty());
    EXPECT_NE(client.FailureText().find("\\\\127.0.0.1"), std::string::npos)
        << client.FailureText();
    // Known to be lost: the next request does not ask the network (nor the helper) again.
    std::vector<DirEntry> entries;
    // The client remembers the lost host, and this request fails with the stored reason.
    const Status listed = client.List(root("public"), entries, nullptr);
    EXPECT_FALSE(listed);
    EXPECT_NE(listed.message().find("connection refused"), std::string::npos) << listed.message();
    EXPECT_EQ(client.LastFailure().problem, TargetProblem::Unreachable);
    EXPECT_EQ(client.LastFailure().reason, "connection refused");
}

/// A TCP server on loopback that takes connections and never says a word.
class SilentServer {
public:
    // Port 0 in the zeroed address lets the kernel pick a free port, read back with getsockname;
    // listen queues connections that are never accepted, so a client connects but never gets a
    // byte; on any failure port_ stays 0.
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port_ = ntohs(a.sin_port);
    }
    // fd_ is -1 when socket failed; close then just fails and nothing else happens.
    ~SilentServer() { ::close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A cancel from another thread after 300 ms must end a List that would otherwise wait for the
// 600000 ms server timeout or the 900000 ms helper timeout.
TEST_F(SmbShareClientTest, StopEndsARequestThatWaitsOnASilentServer) {
    SilentServer silent;
    SmbOptions o = options();
    o.port = silent.Port();
    o.serverTimeoutMs = 600000; // the server would keep it waiting for ten minutes
    o.helperTimeout = std::chrono::milliseconds(900000);
    SmbShareClient client(o);
    CancelToken stop;
    // stop is captured by reference, and join comes before the checks so the thread is finished
    // before stop leaves scope.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.Cancel();
    });
    std::vector<DirEntry> entries;
    const Status listed = client.List(root("public"), entries, &stop);
    stopper.join();
    EXPECT_FALSE(listed);
    // A Pid of 0 shows that the helper process was ended.
    EXPECT_EQ(client.Helper().Pid(), 0); // the helper was ended, not left waiting
    // A stopped client takes no more requests.
    EXPECT_FALSE(client.List(root("public"), entries, nullptr));
}

// A helperTimeout of 1000 ms is far below the 600000 ms server timeout, so the helper's deadline
// fires first and the client ends it.
TEST_F(SmbShareClientTest, AHelperThatHangsIsEndedAndTheTargetFails) {
    SilentServer silent;
    SmbOptions o = options();
    o.port = silent.Port();
    o.serverTimeoutMs = 600000;
    o.helperTimeout = std::chrono::milliseconds(1000);
    SmbShareClient client(o);
    std::vector<DirEntry> entries;
    EXPECT_FALSE(client.List(root("public"), entries, nullptr));
    EXPECT_EQ(client.Helper().Pid(), 0);
    EXPECT_NE(client.FailureText().find("did not answer"), std::string::npos)
        << client.FailureText();
}

TEST_F(SmbShareClientTest, AHelperThatCrashesEndsTheTargetWithItsReason) {
    SmbShareClient client(options());
    std::vector<DirEntry> entries;
    // The first List starts the helper, so a positive Pid can be killed.
    ASSERT_TRUE(client.List(root("public"), entries, nullptr));
    const pid_t pid = client.Helper().Pid();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    const Status listed = client.List(root("public"), entries, nullptr);
    EXPECT_FALSE(listed);
    // SIGKILL is signal 9, and the failure text carries the signal that ended the helper.
    EXPECT_NE(client.FailureText().find("signal 9"), std::string::npos) << client.FailureText();
}

// Five folders stand for the rest of a walk; after the server stops, the first folder fails and
// records the host's failure.
TEST_F(SmbShareClientTest, AServerThatGoesAwayMidWalkEndsTheWalkQuickly) {
    for (int i = 0; i < 5; ++i)
        server_->Mkdir("public", "walk/d" + std::to_string(i));
    SmbShareClient client(options());
    std::vector<DirEntry> entries;
    ASSERT_TRUE(client.List(root("public") + "walk\\", entries, nullptr));
    ASSERT_EQ(entries.size(), 5u);
    server_->Stop();
    const Status first = client.List(root("public") + "walk\\d0\\", entries, nullptr);
    EXPECT_FALSE(first);
    EXPECT_NE(client.FailureText(), "");
    // Every later folder of the lost host fails at once with the same text.
    const Status second = client.List(root("public") + "walk\\d1\\", entries, nullptr);
    EXPECT_FALSE(second);
    EXPECT_EQ(second.message(), root("public") + "walk\\d1\\: " + client.FailureText());
    // The server comes back for the next tests.
    ASSERT_TRUE(server_->Start());
}

} // namespace
} // namespace ferrisk
