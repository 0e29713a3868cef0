// FtpClient: URLs of remote paths, and sessions against a real FTP server on loopback: log-on,
// listings, fetches, failures and aborting a transfer.
#include "network/ftp_client.h"

#include "catalogues/data_folder.h"
#include "ftp_test_server.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

TEST(FtpClientUrl, EscapesEveryPathPartAndStaysAbsolute) {
    struct Case {
        std::string path;
        bool folder;
        std::string url;
    } cases[] = {
        {"/", true, "ftp://h:21/%2F/"},
        {"", true, "ftp://h:21/%2F/"},
        {"/pub/a.txt", false, "ftp://h:21/%2Fpub/a.txt"},
        {"/pub/sub", true, "ftp://h:21/%2Fpub/sub/"},
        {"/my docs/100% #1?.txt", false, "ftp://h:21/%2Fmy%20docs/100%25%20%231%3F.txt"},
        {"/\xC3\xBC"
         "ber/f",
         false, "ftp://h:21/%2F%C3%BCber/f"},
        {"/a;type=d/x", false, "ftp://h:21/%2Fa%3Btype%3Dd/x"}, // no URL parameters sneak in
        {"/back\\slash", false, "ftp://h:21/%2Fback%5Cslash"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtpClient::UrlOf("h:21", c.path, c.folder), c.url) << c.path;
}

TEST(FtpClientUrl, TakesOnlyPlainHostTexts) {
    for (const char* good : {"ftp.example.org", "127.0.0.1:2121", "[::1]:21", "my_host"})
        EXPECT_TRUE(FtpClient::IsValidHost(good)) << good;
    for (const char* bad : {"", "user@host", "host/path", "host name", "host?x", "h#", "h\r\nX"})
        EXPECT_FALSE(FtpClient::IsValidHost(bad)) << bad;
}

class FtpClientSession : public test::FtpServerTest {
protected:
    void logOnAnonymously(FtpClient& client) const {
        client.SetHost(server.Host());
        client.SetUser("anonymous");
        client.SetPassword("guest@example.com");
    }
};

TEST_F(FtpClientSession, ListsAndFetchesAcrossFoldersOnOneSession) {
    file("readme.txt", "hello");
    file("pub/a.txt", "in pub");
    file("my docs/\xC3\xBC ber 100%.txt", "blank, percent and umlaut");
    Serve();
    FtpClient client;
    logOnAnonymously(client);
    ASSERT_TRUE(client.Connect().ok());

    std::vector<std::string> lines;
    ASSERT_TRUE(client.List(lines).ok());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(" my docs"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\r'), std::string::npos);

    const fs::path local = dir.path() / "copy";
    struct Case {
        std::string folder, name, content;
    } cases[] = {
        {"/pub", "a.txt", "in pub"},
        {"/my docs", "\xC3\xBC ber 100%.txt", "blank, percent and umlaut"},
        {"", "readme.txt", "hello"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(client.ChangeFolder(c.folder).ok());
        const FtpResult got = client.Get(c.name, local.string());
        ASSERT_TRUE(got.ok()) << got.status.message();
        EXPECT_EQ(test::readFile(local), c.content) << c.name;
        EXPECT_EQ(client.FileSize(c.name), static_cast<std::int64_t>(c.content.size()));
    }
    ASSERT_TRUE(client.ChangeFolder("/my docs").ok());
    ASSERT_TRUE(client.List(lines).ok());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\xC3\xBC ber 100%.txt"), std::string::npos);
}

TEST_F(FtpClientSession, LogOnOutcomes) {
    dir.write("srv/alice/private.txt", "mine");
    Serve();
    struct Case {
        const char* user;
        const char* password;
        int curlCode;
    } cases[] = {
        {"alice", "secret", CURLE_OK},
        {"alice", "wrong", CURLE_LOGIN_DENIED},
        {"nobody", "x", CURLE_LOGIN_DENIED},
    };
    for (const auto& c : cases) {
        FtpClient client;
        client.SetHost(server.Host());
        client.SetUser(c.user);
        client.SetPassword(c.password);
        const FtpResult r = client.Connect();
        EXPECT_EQ(r.curlCode, c.curlCode) << c.user << "/" << c.password;
        EXPECT_EQ(r.ok(), c.curlCode == CURLE_OK);
        if (!r.ok()) {
            EXPECT_NE(r.status.message().find("ftp://" + server.Host()), std::string::npos);
            EXPECT_EQ(r.status.message().find(c.password), std::string::npos)
                << "a password never appears in a message";
        }
    }
    FtpClient alice;
    alice.SetHost(server.Host());
    alice.SetUser("alice");
    alice.SetPassword("secret");
    std::vector<std::string> lines;
    ASSERT_TRUE(alice.Connect().ok());
    ASSERT_TRUE(alice.List(lines).ok());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("private.txt"), std::string::npos);
}

TEST_F(FtpClientSession, FailuresTellFileFromSessionAndLeaveNoLocalFile) {
    file("pub/a.txt", "a");
    Serve();
    FtpClient client;
    logOnAnonymously(client);
    ASSERT_TRUE(client.Connect().ok());
    const fs::path local = dir.path() / "copy";

    ASSERT_TRUE(client.ChangeFolder("/pub").ok());
    FtpResult missing = client.Get("gone.txt", local.string());
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.fileOnly);
    EXPECT_FALSE(fs::exists(local));

    std::vector<std::string> lines;
    ASSERT_TRUE(client.ChangeFolder("/no such folder").ok());
    EXPECT_FALSE(client.List(lines).ok());
    EXPECT_TRUE(lines.empty());

    // The session goes on after both failures.
    ASSERT_TRUE(client.ChangeFolder("/pub").ok());
    EXPECT_TRUE(client.Get("a.txt", local.string()).ok());
    EXPECT_FALSE(client.ChangeFolder("relative").ok());

    // A local file that cannot be written is a failure of that file only.
    const FtpResult unwritable = client.Get("a.txt", (dir.path() / "no/such/dir/f").string());
    EXPECT_FALSE(unwritable.ok());
    EXPECT_TRUE(unwritable.fileOnly);
}

// A listing may not grow without end: past Settings::maxListingBytes (64 MiB in the product,
// 1 MiB here) it fails, having handed over no more than the bound; the session goes on.
TEST_F(FtpClientSession, AListingLongerThanItsBoundFailsAndTheSessionGoesOn) {
    EXPECT_EQ(FtpClient::Settings{}.maxListingBytes, std::size_t{64} << 20);
    file("pad/a.txt");
    test::FtpTestServer::Options options;
    options.pad = 20000; // 20,000 lines of 69 bytes: 1.4 MB
    Serve(options);
    struct Case {
        std::size_t bound;
        bool ok;
    } cases[] = {{std::size_t{1} << 20, false}, {std::size_t{4} << 20, true}};
    for (const auto& c : cases) {
        FtpClient::Settings settings;
        settings.maxListingBytes = c.bound;
        FtpClient client(settings);
        logOnAnonymously(client);
        ASSERT_TRUE(client.ChangeFolder("/pad").ok());
        std::size_t handed = 0;
        const FtpResult listed =
            client.ListStream([&](std::string_view bytes) { handed += bytes.size(); });
        EXPECT_EQ(listed.ok(), c.ok) << c.bound;
        EXPECT_LE(handed, c.bound);
        if (c.ok) {
            EXPECT_GT(handed, 20000u * 60u);
            continue;
        }
        EXPECT_NE(listed.status.message().find("the listing is longer than " +
                                               std::to_string(c.bound) + " bytes"),
                  std::string::npos)
            << listed.status.message();
        EXPECT_FALSE(listed.serverLost); // one folder fails, not the server
        std::vector<std::string> lines;
        ASSERT_TRUE(client.ChangeFolder("/").ok());
        ASSERT_TRUE(client.List(lines).ok());
        EXPECT_EQ(lines.size(), 1u);
    }
}

/// Reads the file opened with OpenRead to its end in pieces of `piece` bytes; the bytes, and
/// the result of the last read.
std::string readAll(FtpClient& client, std::size_t piece, FtpResult& result) {
    std::string got;
    std::vector<char> buffer(piece);
    while (const std::size_t n = client.Read(buffer, result))
        got.append(buffer.data(), n);
    return got;
}

// A file read block by block as it arrives, for the content tests: every byte, in order,
// whatever the size of the reads; nothing is written anywhere.
TEST_F(FtpClientSession, ReadsAFileAsItArrivesWhateverTheReadSize) {
    std::string content(3 << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    file("pub/big.txt", content);
    file("pub/empty.txt", "");
    Serve();
    FtpClient client;
    logOnAnonymously(client);
    ASSERT_TRUE(client.ChangeFolder("/pub").ok());
    for (std::size_t piece : {std::size_t{1000}, std::size_t{32768}, std::size_t{1} << 20}) {
        ASSERT_TRUE(client.OpenRead("big.txt", AllowedCopySize(3 << 20)).ok());
        FtpResult result;
        EXPECT_TRUE(readAll(client, piece, result) == content) << piece;
        EXPECT_TRUE(result.ok()) << result.status.message();
        client.CloseRead();
    }
    ASSERT_TRUE(client.OpenRead("empty.txt", AllowedCopySize(0)).ok());
    FtpResult result;
    EXPECT_EQ(readAll(client, 100, result), "");
    EXPECT_TRUE(result.ok());
    EXPECT_TRUE(fs::is_empty(FtpTempPath()));
}

// What a read tells of a failure: a missing file or one that outgrows its bound concerns that
// file only; a stop is a cancellation. After each the session reads on.
TEST_F(FtpClientSession, AFailedReadConcernsItsFileOnly) {
    file("pub/six.txt", std::string(100000, 'x'));
    file("pub/ok.txt", "fine");
    Serve();
    FtpClient client;
    logOnAnonymously(client);
    ASSERT_TRUE(client.ChangeFolder("/pub").ok());
    struct Case {
        const char* name;
        std::int64_t bound;
        bool stop;
        bool fileOnly, cancelled;
        const char* detail;
    } cases[] = {
        {"gone.txt", 1000, false, true, false, ""},
        {"six.txt", AllowedCopySize(6), false, true, false, "bytes the file may have"},
        {"six.txt", AllowedCopySize(100000), true, false, true, "transfer aborted"},
    };
    for (const auto& c : cases) {
        CancelToken stop;
        if (c.stop)
            stop.Cancel();
        ASSERT_TRUE(client.OpenRead(c.name, c.bound, &stop).ok()) << c.name;
        FtpResult result;
        const std::string got = readAll(client, 4096, result);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_LE(static_cast<std::int64_t>(got.size()), c.bound) << c.name;
        EXPECT_EQ(result.fileOnly, c.fileOnly) << c.name;
        EXPECT_EQ(result.cancelled, c.cancelled) << c.name;
        EXPECT_FALSE(result.serverLost) << c.name;
        EXPECT_NE(result.status.message().find(c.detail), std::string::npos)
            << result.status.message();
        client.CloseRead();
        ASSERT_TRUE(client.OpenRead("ok.txt", 1000).ok());
        EXPECT_EQ(readAll(client, 4096, result), "fine") << "after " << c.name;
        client.CloseRead();
    }
}

// A file whose reader stops early: a small rest is fetched and dropped so that the session
// goes on on its connection; a big rest is cut off, and the next request logs on again.
TEST_F(FtpClientSession, AFileReadInPartKeepsTheSessionWhenLittleIsLeft) {
    file("pub/small.bin", std::string(100 << 10, 's'));
    file("pub/big.bin", std::string(8 << 20, 'b'));
    Serve();
    const fs::path log = dir.path() / "ftp-server.log";
    auto sessions = [&] {
        const std::string text = test::readFile(log);
        std::size_t count = 0;
        for (auto at = text.find("FTP session opened"); at != std::string::npos;
             at = text.find("FTP session opened", at + 1))
            ++count;
        return count;
    };
    struct Case {
        const char* name;
        std::size_t size;
        std::size_t newSessions; // log-ons the next listing needs
    } cases[] = {{"small.bin", 100 << 10, 0}, {"big.bin", 8 << 20, 1}};
    for (const auto& c : cases) {
        FtpClient client;
        logOnAnonymously(client);
        ASSERT_TRUE(client.ChangeFolder("/pub").ok());
        std::vector<std::string> lines;
        ASSERT_TRUE(client.List(lines).ok());
        ASSERT_TRUE(
            client.OpenRead(c.name, AllowedCopySize(static_cast<std::int64_t>(c.size))).ok());
        std::vector<char> block(10);
        FtpResult result;
        ASSERT_EQ(client.Read(block, result), 10u) << c.name;
        client.CloseRead();
        const std::size_t before = sessions();
        ASSERT_TRUE(client.List(lines).ok()) << c.name;
        EXPECT_EQ(lines.size(), 2u);
        client.Disconnect();
        // The server writes its log as it goes; the count before the listing is what matters.
        EXPECT_EQ(sessions() - before, c.newSessions) << c.name;
    }
}

TEST_F(FtpClientSession, NothingListening) {
    Serve();
    const int port = server.Port();
    server.Stop();
    FtpClient client;
    client.SetHost("127.0.0.1:" + std::to_string(port));
    client.SetUser("anonymous");
    const FtpResult r = client.Connect();
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.curlCode, CURLE_COULDNT_CONNECT);
}

TEST_F(FtpClientSession, ALocalSymbolicLinkIsNotWrittenThrough) {
    file("a.txt", "remote bytes");
    Serve();
    const fs::path outside = dir.write("outside.txt", "keep me");
    const fs::path link = dir.path() / "link";
    fs::create_symlink(outside, link);
    FtpClient client;
    logOnAnonymously(client);
    ASSERT_TRUE(client.Connect().ok());
    EXPECT_FALSE(client.Get("a.txt", link.string()).ok());
    EXPECT_EQ(test::readFile(outside), "keep me");
}

// A transfer of a large file on a slow server, stopped in the middle by each of the ways a
// transfer ends early: the cancellation token, Abort() from another thread, and the progress
// handler. The transfer ends as cancelled, the local file is gone and the client works on.
TEST_F(FtpClientSession, StopsATransferInTheMiddle) {
    file("small.txt", "small");
    {
        std::ofstream big(anon() / "big.bin", std::ios::binary);
        big.seekp((64 << 20) - 1);
        big.put('\0');
    }
    Serve(256 * 1024);
    const fs::path local = dir.path() / "big.copy";

    enum class Way { Token, Abort, Progress };
    for (Way way : {Way::Token, Way::Abort, Way::Progress}) {
        FtpClient client;
        logOnAnonymously(client);
        ASSERT_TRUE(client.Connect().ok());
        CancelToken token;
        std::atomic<std::int64_t> received{0};
        client.SetProgressHandler([&](std::int64_t total, std::int64_t now) {
            if (now > 0) {
                EXPECT_EQ(total, std::int64_t{64} << 20); // the server's SIZE answer
            }
            received = now;
            return !(way == Way::Progress && now > 0);
        });
        std::thread stopper([&] {
            while (received.load() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (way == Way::Token)
                token.Cancel();
            else if (way == Way::Abort)
                client.Abort();
        });
        const FtpResult r = client.Get("big.bin", local.string(), &token);
        stopper.join();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(fs::exists(local));
        EXPECT_LT(received.load(), std::int64_t{64} << 20);

        client.SetProgressHandler({});
        EXPECT_TRUE(client.Get("small.txt", local.string()).ok());
        EXPECT_EQ(test::readFile(local), "small");
    }
}

} // namespace
} // namespace ferrisk
