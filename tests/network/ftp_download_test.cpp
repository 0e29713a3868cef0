// Download: fetching one file from an "ftp://" address into a local folder, against a real FTP
// server on loopback: log-on choice, unusable addresses, failures, cancelling and progress.
#include "network/ftp_download.h"

#include "ftp_test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

/// Records the progress calls; asks to cancel once `cancelAfter` bytes have arrived.
class RecordingProgress : public DownloadProgress {
public:
    void Start(const std::string& u, std::int64_t max) override {
        url = u;
        maximum = max;
        ++starts;
    }
    void SetPosition(std::int64_t p) override { position = p; }
    bool CancelRequested() const override { return cancelAfter >= 0 && position > cancelAfter; }
    void Finish() override { ++finishes; }

    std::string url;
    std::int64_t maximum = -1, position = 0, cancelAfter = -1;
    int starts = 0, finishes = 0;
};

class FtpDownload : public test::FtpServerTest {
protected:
    /// Names of the entries of the download folder.
    std::set<std::string> folderEntries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(target()))
            names.insert(entry.path().filename().string());
        return names;
    }
    fs::path target() const { return dir.path() / "downloads"; }
    std::string url(const std::string& path) const { return "ftp://" + server.Host() + path; }
    std::string download(const std::string& address, DownloadProgress* progress = nullptr) {
        TSearchFTP servers;
        fs::create_directories(target());
        return Download(servers, address, target().string(), progress);
    }
};

TEST_F(FtpDownload, LogsOnWithTheCatalogueEntryOfTheHost) {
    dir.write("srv/alice/dir/report 2024.txt", "alice's report");
    Serve();
    {
        TSearchFTP servers;
        ASSERT_TRUE(servers.Add(server.Host(), "alice", "secret").ok());
    }
    RecordingProgress progress;
    const std::string local = download(url("/dir/report 2024.txt"), &progress);
    EXPECT_EQ(local, (target() / "report 2024.txt").string());
    EXPECT_EQ(test::readFile(local), "alice's report");
    EXPECT_EQ(progress.url, url("/dir/report 2024.txt"));
    EXPECT_EQ(progress.maximum, 14);
    EXPECT_EQ(progress.position, 14);
    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.finishes, 1);
}

// A host without a catalogue entry is logged on to anonymously, with the user name anonymous
// servers accept.
TEST_F(FtpDownload, AHostWithoutAnEntryIsLoggedOnToAnonymously) {
    file("dir/file.txt", "public");
    Serve();
    const std::string local = download(url("/dir/file.txt"));
    EXPECT_EQ(local, (target() / "file.txt").string());
    EXPECT_EQ(test::readFile(local), "public");
}

TEST_F(FtpDownload, ReplacesAFileOfThatNameButNeverWritesThroughALink) {
    file("a.txt", "new");
    Serve();
    fs::create_directories(target());
    const fs::path outside = dir.write("outside.txt", "keep me");
    fs::create_symlink(outside, target() / "a.txt");
    EXPECT_EQ(download(url("/a.txt")), (target() / "a.txt").string());
    EXPECT_FALSE(fs::is_symlink(target() / "a.txt"));
    EXPECT_EQ(test::readFile(target() / "a.txt"), "new");
    EXPECT_EQ(test::readFile(outside), "keep me");
}

// Addresses that name no file, or whose last part is not a plain file name, fetch nothing and
// write nothing; failures leave no partial file and keep a file that was there before.
TEST_F(FtpDownload, GivesNothingAndWritesNothingWhenItCannotFetch) {
    file("a.txt", "a");
    file("dir/b.txt", "b");
    Serve();
    fs::create_directories(target());
    dir.write("downloads/b.txt", "older copy");
    TSearchFTP::Server wrong{-1, server.Host(), "alice", "wrong"};
    struct Case {
        std::string address;
        bool wrongPassword = false;
    } cases[] = {
        {"ftp://" + server.Host()}, // no path: not even a connection
        {url("/")},                 // no file name
        {url("/dir/..")},           // would name the folder above
        {url("/dir/.")},
        {url("/missing.txt")}, // the server has no such file
        {url("/dir")},         // a folder, not a file
        {"http://" + server.Host() + "/a.txt"},
        {url("/dir/b.txt"), true}, // log-on refused
    };
    for (const auto& c : cases) {
        TSearchFTP servers;
        DownloadOptions options;
        if (c.wrongPassword)
            options.logon = wrong;
        EXPECT_EQ(Download(servers, c.address, target().string(), nullptr, options), "")
            << c.address;
        EXPECT_EQ(folderEntries(), std::set<std::string>{"b.txt"}) << c.address;
        EXPECT_EQ(test::readFile(target() / "b.txt"), "older copy");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "a.txt"));
}

TEST_F(FtpDownload, CancellingLeavesNoPartialFile) {
    {
        std::ofstream big(anon() / "big.bin", std::ios::binary);
        big.seekp((64 << 20) - 1);
        big.put('\0');
    }
    Serve(256 * 1024);
    RecordingProgress progress;
    progress.cancelAfter = 0; // as soon as bytes arrive
    EXPECT_EQ(download(url("/big.bin"), &progress), "");
    EXPECT_TRUE(folderEntries().empty());
    EXPECT_EQ(progress.maximum, std::int64_t{64} << 20);
    EXPECT_EQ(progress.finishes, 1);

    CancelToken token;
    token.Cancel();
    DownloadOptions options;
    options.cancel = &token;
    TSearchFTP servers;
    EXPECT_EQ(Download(servers, url("/big.bin"), target().string(), nullptr, options), "");
    EXPECT_TRUE(folderEntries().empty());
}

} // namespace
} // namespace ferrisk
