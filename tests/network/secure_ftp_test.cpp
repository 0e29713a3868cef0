// SFTP and FTPS servers searched by the FTP worker, against real servers on loopback that the
// tests start: OpenSSH's sshd (host key and user key made here) and pyftpdlib with explicit TLS
// and a certificate made here with openssl. Walks, masks, content tests and downloads as for
// FTP; the refusals (unknown or changed host key, untrusted certificate, wrong password) each
// with its own message; links that lead out of the tree; a server killed or frozen mid-walk.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/search_ftp.h"
#include "fault_support.h"
#include "ftp_test_server.h"
#include "network/ftp_client.h"
#include "network/ftp_download.h"
#include "network/ftp_walks.h"
#include "network/run_services.h"
#include "sftp_test_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace ferrisk {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::FaultRunResult;

const std::string kComplete = "Stopped (Complete)";
const std::string kCantConnect = std::string("Stopped (") + kFtpConnectFailed + ")";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

/// A tree served by both kinds of server: three files the masks take, links out of the tree
/// and back up it, and names that try to smuggle listing lines in.
class SecureServers : public ::testing::Test {
protected:
    SearchRequest request; // the request of the next run

    void SetUp() override {
        DataFolder::Ensure();
        dir.write("srv/docs/a.txt", "alpha with a needle inside");
        dir.write("srv/docs/sub/b.txt", "beta");
        dir.write("srv/docs/sub/c.log", "gamma needle");
        dir.write("srv/outside/secret.txt", "not below the walked folder");
        fs::create_directory_symlink(dir.path() / "srv/outside", dir.path() / "srv/docs/out");
        fs::create_directory_symlink("..", dir.path() / "srv/docs/sub/up");
        fs::create_symlink(dir.path() / "srv/outside/secret.txt", dir.path() / "srv/docs/link.txt");
        // Names whose second line reads like a listing entry of "..", a file and a folder.
        dir.write("srv/docs/evil\n-rw-r--r--    1 root     root     6 Jan 01  2020 ..", "x");
        dir.write("srv/docs/evil\ndrwxr-xr-x    2 root     root  4096 Jan 01  2020 ..", "x");
        dir.write("srv/docs/two\nlines.txt", "x");
    }

    /// The folder the SFTP walks start in.
    std::string docs() const { return (dir.path() / "srv" / "docs").string(); }

    /// The paths (below docs()) that a walk of docs() with "*.txt;*.log" must give.
    std::set<std::string> expectedBelowDocs() const {
        return {"/a.txt", "/sub/b.txt", "/sub/c.log"};
    }

    /// A run whose only worker is the FTP worker, searching `servers` in order.
    FaultRunResult run(std::vector<TSearchFTP::Server> servers, const std::string& masks,
                       FtpClient::Settings settings = {}, std::function<void()> onFirstResults = {},
                       std::function<bool()> stopWhen = {}) {
        RunServices services;
        services.ftpWorker = [=](RunLink& m, const RunPlan& plan) -> std::unique_ptr<TRunThread> {
            return MakeFtpWorker(m, plan, servers, settings);
        };
        TThreadManager manager(dispatcher, services);
        request.masks = SplitList(masks);
        config.SEARCHONFTP = true;
        config.SEARCHONLOCAL = false;
        config.SEARCHOPTION = 1; // no share targets
        return test::RunToTheEnd(dispatcher, manager, request, config, std::move(onFirstResults),
                                 std::move(stopWhen));
    }

    /// The names of a run, below `prefix` (which every name must begin with).
    static std::set<std::string> below(const FaultRunResult& r, const std::string& prefix) {
        std::set<std::string> out;
        for (const auto& name : r.names) {
            EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
            out.insert(name.substr(prefix.size()));
        }
        return out;
    }

    test::TempDir dir{test::TempDir::Access::OpenToAll};
    test::ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    EventLoopDispatcher dispatcher;
    TConfig config{ConfigRole::ReadOnly};
};

class SftpSearch : public SecureServers {
protected:
    void SetUp() override {
        if (const std::string why = test::SftpTestServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        SecureServers::SetUp();
        ASSERT_TRUE(server.Start()) << "sshd did not start";
        fs::remove(server.KnownHosts());
    }

    /// Root with the key of the test's HOME, walking docs().
    TSearchFTP::Server root() const {
        return {-1, server.Host(), "root", "", FileProtocol::Sftp, docs(), ""};
    }
    /// Puts the server's key into the known hosts file, as an accepted key does.
    void trustHostKey() {
        FtpClient client;
        client.SetProtocol(FileProtocol::Sftp);
        client.SetHost(server.Host());
        client.SetUser("root");
        client.SetAcceptedHostKey(server.Fingerprint());
        ASSERT_TRUE(client.Connect().ok());
    }
    std::string prefix() const { return "sftp://" + server.Host() + docs(); }

    test::TempDir serverDir;
    test::SftpTestServer server{serverDir.path()};
    test::ScopedEnv home{"HOME", server.ClientHome().string()};
};

// An unknown host key is refused: the run does not count the server as searched, and the
// message names the host, the key's fingerprint and how to accept it. Nothing is written to
// the known hosts file.
TEST_F(SftpSearch, AnUnknownHostKeyIsRefusedWithItsFingerprint) {
    const FaultRunResult r = run({root()}, "*.txt");
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(r.names.empty());
    ASSERT_EQ(r.Progress().size(), 1u);
    const std::string row = r.Progress()[0];
    EXPECT_EQ(row.rfind(kCantConnect.substr(0, kCantConnect.size() - 1) + ": ", 0), 0u) << row;
    EXPECT_TRUE(contains(row, "host key of " + server.Host() + " is unknown")) << row;
    EXPECT_TRUE(contains(row, server.Fingerprint())) << row;
    EXPECT_TRUE(contains(row, "--accept-host-key " + server.Fingerprint())) << row;
    EXPECT_FALSE(fs::exists(server.KnownHosts()));
}

// Accepting the key the user confirmed adds it to known_hosts in ssh's form for a port other
// than 22; a fingerprint that is not the server's accepts nothing.
TEST_F(SftpSearch, AnAcceptedHostKeyIsAddedToKnownHostsOnlyWhenItsFingerprintMatches) {
    FtpClient client;
    client.SetProtocol(FileProtocol::Sftp);
    client.SetHost(server.Host());
    client.SetUser("root");
    client.SetAcceptedHostKey("SHA256:" + std::string(43, 'A'));
    FtpResult r = client.Connect();
    EXPECT_EQ(r.refusal, FtpResult::Refusal::UnknownHostKey);
    EXPECT_EQ(r.fingerprint, server.Fingerprint());
    EXPECT_FALSE(fs::exists(server.KnownHosts()));
    client.Disconnect();

    // Typed without "SHA256:", as some tools show it.
    client.SetAcceptedHostKey(server.Fingerprint().substr(7));
    r = client.Connect();
    ASSERT_TRUE(r.ok()) << r.status.message();
    const std::string known = test::readFile(server.KnownHosts());
    EXPECT_EQ(known.rfind("[127.0.0.1]:" + std::to_string(server.Port()) + " ssh-ed25519 AAAA", 0),
              0u)
        << known;
    EXPECT_EQ(std::count(known.begin(), known.end(), '\n'), 1);
    // ssh itself reads the line: ssh-keygen finds the host in the file.
    EXPECT_EQ(std::system(("ssh-keygen -F '[127.0.0.1]:" + std::to_string(server.Port()) + "' -f " +
                           test::ShellQuote(server.KnownHosts().string()) + " >/dev/null")
                              .c_str()),
              0);
}

// A host key other than the one known_hosts holds for the host is refused with its own
// message, also when the user gives its fingerprint to accept.
TEST_F(SftpSearch, AChangedHostKeyIsRefusedEvenWhenItsFingerprintIsGiven) {
    test::TempDir other;
    ASSERT_EQ(std::system(("ssh-keygen -q -t ed25519 -N '' -f " +
                           test::ShellQuote((other.path() / "k").string()))
                              .c_str()),
              0);
    const std::string otherKey = test::readFile(other.path() / "k.pub");
    fs::create_directories(server.KnownHosts().parent_path());
    {
        std::ofstream known(server.KnownHosts());
        known << "[127.0.0.1]:" << server.Port() << " " << otherKey.substr(0, otherKey.rfind(' '))
              << "\n";
    }
    FtpClient client;
    client.SetProtocol(FileProtocol::Sftp);
    client.SetHost(server.Host());
    client.SetUser("root");
    client.SetAcceptedHostKey(server.Fingerprint());
    const FtpResult r = client.Connect();
    EXPECT_EQ(r.refusal, FtpResult::Refusal::ChangedHostKey);
    EXPECT_TRUE(contains(r.status.message(), "ssh-keygen -R")) << r.status.message();
    EXPECT_TRUE(contains(r.status.message(), server.Fingerprint())) << r.status.message();
}

// With the key known, the walk takes the files of the tree and of its subfolders, and nothing
// through links: not the folder link out of the tree, not the link back up it, not the file
// link; names with line breaks give no entry made of their pieces.
TEST_F(SftpSearch, TheWalkFindsTheTreeAndFollowsNoLink) {
    trustHostKey();
    const FaultRunResult r = run({root()}, "*.txt;*.log;*");
    ASSERT_TRUE(r.finished);
    std::set<std::string> names = below(r, prefix());
    // Masks "*" also take files without a dot; links and pieces of names are still absent.
    for (const auto& name : names) {
        EXPECT_FALSE(contains(name, "secret")) << name;
        EXPECT_FALSE(contains(name, "/up/")) << name;
        EXPECT_FALSE(contains(name, "link")) << name;
        EXPECT_FALSE(contains(name, "/../") || name.ends_with("/..")) << name;
        EXPECT_FALSE(contains(name, "\n")) << name;
    }
    for (const auto& expected : expectedBelowDocs())
        EXPECT_TRUE(names.count(expected)) << expected;
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kComplete});

    const FaultRunResult masked = run({root()}, "*.txt;*.log");
    EXPECT_EQ(below(masked, prefix()), expectedBelowDocs());
}

// Content tests read the files over SFTP: exact, fuzzy and excluding.
TEST_F(SftpSearch, ContentTestsReadTheFilesOverSftp) {
    trustHostKey();
    struct Case {
        bool fuzzy;
        bool inclusive;
        std::set<std::string> expected;
    };
    for (const Case& c :
         {Case{false, true, {"/a.txt", "/sub/c.log"}}, Case{true, true, {"/a.txt", "/sub/c.log"}},
          Case{false, false, {"/sub/b.txt"}}}) {
        request.searchText = "needle";
        config.MINSIMILARITY = 80; // "beta" is not like "needle"
        request.fuzzy = c.fuzzy;
        request.textInclusive = c.inclusive;
        const FaultRunResult r = run({root()}, "*.txt;*.log");
        EXPECT_EQ(below(r, prefix()), c.expected) << c.fuzzy << c.inclusive;
        EXPECT_EQ(r.Progress(), std::vector<std::string>{kComplete});
    }
}

// A user with a password (and no key the server knows) logs on; a wrong password is refused
// with its own message.
TEST_F(SftpSearch, PasswordLogOnAndAWrongPassword) {
    trustHostKey();
    TSearchFTP::Server user{-1,
                            server.Host(),
                            test::SftpTestServer::kPasswordUser,
                            test::SftpTestServer::kPassword,
                            FileProtocol::Sftp,
                            docs(),
                            ""};
    FaultRunResult r = run({user}, "*.txt;*.log");
    EXPECT_EQ(below(r, prefix()), expectedBelowDocs());
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kComplete});

    user.password = "Not-The-Pa55";
    r = run({user}, "*.txt;*.log");
    EXPECT_TRUE(r.names.empty());
    ASSERT_EQ(r.Progress().size(), 1u);
    EXPECT_TRUE(contains(r.Progress()[0], std::string("refused the log-on of ") +
                                              test::SftpTestServer::kPasswordUser))
        << r.Progress()[0];
    EXPECT_FALSE(contains(r.Progress()[0], user.password)) << "the password is never shown";
}

// A result is downloaded into the folder; addresses whose parts climb out never reach the
// server or the disk.
TEST_F(SftpSearch, DownloadFetchesAResultAndRefusesAddressesThatClimbOut) {
    trustHostKey();
    test::TempDir target;
    TSearchFTP servers;
    DownloadOptions options;
    options.logon = root();
    Status why;
    options.failure = &why;
    const std::string got =
        Download(servers, prefix() + "/sub/c.log", target.path().string(), nullptr, options);
    ASSERT_EQ(got, (target.path() / "c.log").string()) << why.message();
    EXPECT_EQ(test::readFile(got), "gamma needle");

    for (const char* tail : {"/..", "/sub/..", "/sub/../a.txt", "/./a.txt", "/"}) {
        EXPECT_EQ(Download(servers, prefix() + std::string(tail), target.path().string(), nullptr,
                           options),
                  "")
            << tail;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(target.path()), fs::directory_iterator()), 1);
}

// The server dies in the middle of the walk: the worker ends with the connection failure, not
// as searched to the end.
TEST_F(SftpSearch, AServerKilledMidWalkEndsTheWorker) {
    trustHostKey();
    for (int d = 0; d < 40; ++d)
        dir.write("srv/docs/many/d" + std::to_string(100 + d) + "/f.txt", "x");
    const FaultRunResult r = run({root()}, "*.txt", {}, [&] { server.Kill(); });
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.hookRan);
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kCantConnect});
    EXPECT_LT(r.total, 30s);
}

// The server freezes (SIGSTOP) mid-walk: the worker gives it up after one time-out, and a stop
// while it waits ends the run at once. Bounds leave room for a loaded machine.
TEST_F(SftpSearch, AFrozenServerIsGivenUpAfterOneTimeOutAndStopEndsTheWait) {
    trustHostKey();
    for (int d = 0; d < 40; ++d)
        dir.write("srv/docs/many/d" + std::to_string(100 + d) + "/f.txt", "x");
    FtpClient::Settings shortTimeOuts;
    shortTimeOuts.connectTimeout = 1s;
    shortTimeOuts.stallTimeout = 1s;
    FaultRunResult r = run({root()}, "*.txt", shortTimeOuts, [&] { server.Signal(SIGSTOP); });
    server.Signal(SIGCONT);
    ASSERT_TRUE(r.finished) << "the run did not end";
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kCantConnect});
    EXPECT_LT(r.total, 20s);

    bool frozen = false;
    const auto since = test::SteadyClock::now();
    r = run(
        {root()}, "*.txt", {},
        [&] {
            server.Signal(SIGSTOP);
            frozen = true;
        },
        [&] { return frozen && test::SteadyClock::now() - since > 300ms; });
    server.Signal(SIGCONT);
    ASSERT_TRUE(r.finished) << "the run did not end";
    ASSERT_TRUE(r.afterStop.has_value());
    EXPECT_LT(*r.afterStop, 3s) << "Stop took " << r.afterStop->count() << " ms";
    EXPECT_EQ(r.Progress(), std::vector<std::string>{"Stopped (stopped by the user)"});
}

/// pyftpdlib with explicit TLS and a self-signed certificate for 127.0.0.1.
class FtpsSearch : public SecureServers {
protected:
    void SetUp() override {
        if (const std::string why = test::FtpTestServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (std::system("/usr/bin/python3 -c 'import OpenSSL' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-openssl is not installed";
        SecureServers::SetUp();
        const std::string cert = (dir.path() / "cert.pem").string();
        const std::string key = (dir.path() / "key.pem").string();
        ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                               "/CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
                               test::ShellQuote(key) + " -out " + test::ShellQuote(cert) +
                               " 2>/dev/null && openssl x509 -in " + test::ShellQuote(cert) +
                               " -noout -fingerprint -sha256 > " +
                               test::ShellQuote((dir.path() / "fp").string()))
                                  .c_str()),
                  0);
        const std::string line = test::readFile(dir.path() / "fp");
        fingerprint = line.substr(line.find('=') + 1, 95);
        test::FtpTestServer::Options options;
        options.user = "alice";
        options.password = "secret";
        options.home = (dir.path() / "srv" / "docs").string();
        options.tlsCert = cert;
        options.tlsKey = key;
        ASSERT_TRUE(server.Start(options, dir.path() / "ftps.log"))
            << "the FTPS server did not start";
    }
    TSearchFTP::Server alice(const std::string& certificate) const {
        return {-1, server.Host(), "alice", "secret", FileProtocol::Ftps, "", certificate};
    }
    std::string prefix() const { return "ftps://" + server.Host(); }

    std::string fingerprint;
    test::FtpTestServer server;
};

// A certificate that no authority of the system vouches for is refused, with its SHA-256
// fingerprint in the message; the run does not say "Complete".
TEST_F(FtpsSearch, AnUntrustedCertificateIsRefusedWithItsFingerprint) {
    const FaultRunResult r = run({alice("")}, "*.txt");
    EXPECT_TRUE(r.names.empty());
    ASSERT_EQ(r.Progress().size(), 1u);
    EXPECT_TRUE(contains(r.Progress()[0], "certificate is not trusted")) << r.Progress()[0];
    EXPECT_TRUE(contains(r.Progress()[0], fingerprint)) << r.Progress()[0];

    // A fingerprint of another certificate trusts nothing either.
    std::string other = fingerprint;
    other[0] = other[0] == 'A' ? 'B' : 'A';
    const FaultRunResult wrong = run({alice(other)}, "*.txt");
    EXPECT_TRUE(wrong.names.empty());
    EXPECT_TRUE(contains(wrong.Progress().at(0), "certificate is not trusted"));
}

// Trusted by its fingerprint (typed in small letters without colons), the server is walked,
// its files are read for the content test and one is downloaded; the listing and the files
// travel encrypted (the server refuses anything else).
TEST_F(FtpsSearch, ACertificateTrustedByItsFingerprintIsWalkedReadAndDownloaded) {
    std::string typed;
    for (char c : fingerprint)
        if (c != ':')
            typed += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FaultRunResult r = run({alice(typed)}, "*.txt;*.log");
    EXPECT_EQ(below(r, prefix()), expectedBelowDocs());
    EXPECT_EQ(r.Progress(), std::vector<std::string>{kComplete});

    request.searchText = "needle";
    r = run({alice(typed)}, "*.txt;*.log");
    EXPECT_EQ(below(r, prefix()), (std::set<std::string>{"/a.txt", "/sub/c.log"}));

    test::TempDir target;
    TSearchFTP servers;
    ASSERT_TRUE(servers.Add(alice(fingerprint)).ok());
    Status why;
    DownloadOptions options;
    options.failure = &why;
    const std::string got =
        Download(servers, prefix() + "/a.txt", target.path().string(), nullptr, options);
    ASSERT_EQ(got, (target.path() / "a.txt").string()) << why.message();
    EXPECT_EQ(test::readFile(got), "alpha with a needle inside");
}

// A wrong password over TLS: its own message, never the password.
TEST_F(FtpsSearch, AWrongPasswordIsRefusedWithItsOwnMessage) {
    TSearchFTP::Server wrong = alice(fingerprint);
    wrong.password = "not-the-secret";
    const FaultRunResult r = run({wrong}, "*.txt");
    EXPECT_TRUE(r.names.empty());
    ASSERT_EQ(r.Progress().size(), 1u);
    EXPECT_TRUE(contains(r.Progress()[0], "refused the log-on of alice")) << r.Progress()[0];
    EXPECT_FALSE(contains(r.Progress()[0], "not-the-secret"));
}

} // namespace
} // namespace ferrisk
