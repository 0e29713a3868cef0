// ferrisk-cli against a real smbd on loopback: share targets in their three spellings, the
// share list, the ad hoc log-on from a password file or standard input, stored credentials, and
// share targets that are refused.
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "samba_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

namespace ferrisk {
namespace {

using test::SambaServer;
using test::ShellQuote;

// The result of one ferrisk-cli run: its standard output split into lines, and its exit code,
// which stays -1 when the process did not exit normally or could not be started.
struct CliRun {
    std::vector<std::string> lines;
    int code = -1;
};

// A single smbd serves the whole suite through the static server_, while each test gets a fresh
// dir_ that acts as the cli's HOME and data root.
class ShareCli : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // When smbd cannot run here, no server is made and SetUp skips every test with the same
        // reason.
        if (!test::SambaSkipReason().empty())
            return;
        server_ = new SambaServer();
        // A failed start leaves server_ null, so SetUp fails each test instead of skipping it.
        if (!server_->Start()) {
            delete server_;
            server_ = nullptr;
            return;
        }
        server_->Write("public", "tree/a.txt", "a");
        server_->Write("public", "tree/sub dir/b.txt", "b");
        server_->Write("secret", "private.txt", "p");
        // The document fixtures are copied byte for byte into public/documents for the document
        // search test.
        for (const char* name : {"report.docx", "notice.pdf", "utf16le-bom.txt"})
            server_->Write("public", std::string("documents/") + name,
                           test::readFile(test::fixture(std::string("documents/") + name)));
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

    /// Runs ferrisk-cli (beside this test executable) with its own data folder.
    CliRun cli(const std::string& arguments, const std::string& input = {}) const {
        const auto self = std::filesystem::read_symlink("/proc/self/exe");
        // HOME and --data-root point into this test's folder, and standard error is dropped, so
        // lines holds only what the cli printed on standard output.
        std::string command = "HOME=" + ShellQuote(dir_.path().string()) + " " +
                              (self.parent_path() / "ferrisk-cli").string() + " --data-root " +
                              ShellQuote((dir_.path() / "data").string()) + " --smb-port " +
                              std::to_string(server_->Port()) + " " + arguments + " 2>/dev/null";
        // printf '%s\n' hands the input over as one line ending in a newline; with empty input,
        // standard input is left as it is.
        if (!input.empty())
            command = "printf '%s\\n' " + ShellQuote(input) + " | " + command;
        CliRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        std::size_t n;
        while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        const int status = pipe ? ::pclose(pipe) : -1;
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::size_t start = 0;
        // Splitting at '\n' gives no empty last entry: both "a\nb\n" and "a\nb" become {"a", "b"},
        // and empty output gives no lines.
        while (start < out.size()) {
            const std::size_t end = out.find('\n', start);
            run.lines.push_back(out.substr(start, end - start));
            start = end == std::string::npos ? out.size() : end + 1;
        }
        return run;
    }

    static SambaServer* server_;
    test::TempDir dir_;
};

SambaServer* ShareCli::server_ = nullptr;

TEST_F(ShareCli, EverySpellingOfAShareTargetGivesTheSameBackslashNames) {
    const std::vector<std::string> expected{"\\\\127.0.0.1\\public\\tree\\sub dir\\b.txt",
                                            "\\\\127.0.0.1\\public\\tree\\a.txt"};
    // The backslash spellings are single-quoted so the shell keeps their backslashes, and each
    // spelling is tried with and without a trailing separator.
    for (const char* target : {"'\\\\127.0.0.1\\public\\tree'", "'\\\\127.0.0.1\\public\\tree\\'",
                               "//127.0.0.1/public/tree", "smb://127.0.0.1/public/tree/"}) {
        const CliRun run = cli(std::string("-m '*.txt' ") + target);
        EXPECT_EQ(run.code, 0) << target;
        EXPECT_EQ(run.lines, expected) << target;
    }
    // A folder whose name needs escaping in an address.
    const CliRun escaped = cli("-m '*.txt' 'smb://127.0.0.1/public/tree/sub%20dir'");
    // The space in "sub dir" is written as %20, and only b.txt below it is found.
    EXPECT_EQ(escaped.lines, std::vector<std::string>{expected[0]});
}

// Documents on a share are searched by their text: the words of a Word document and a PDF are
// found through the share (each copied to a private temporary file for the reader), and with
// --no-documents only their bytes are searched.
TEST_F(ShareCli, FindsTheWordsOfDocumentsOnAShare) {
    // The leading space lets the target be appended straight after the options.
    const std::string target = " //127.0.0.1/public/documents";
    const std::string docx = "\\\\127.0.0.1\\public\\documents\\report.docx";
    EXPECT_EQ(cli("-t 'quokka census'" + target).lines, std::vector<std::string>{docx});
    // With -z and --min-similarity 60, the misspelled "censsus" still matches the Word document.
    EXPECT_EQ(cli("-z --min-similarity 60 -t 'quokka censsus counted'" + target).lines,
              std::vector<std::string>{docx});
    EXPECT_EQ(cli("-t 'albatross pier'" + target).lines,
              std::vector<std::string>{"\\\\127.0.0.1\\public\\documents\\notice.pdf"});
    EXPECT_EQ(cli("-t 'walrus tusks'" + target).lines,
              std::vector<std::string>{"\\\\127.0.0.1\\public\\documents\\utf16le-bom.txt"});
    const CliRun bytes = cli("--no-documents -t 'quokka census'" + target);
    // Exit code 1 with no lines: the search ran and nothing matched.
    EXPECT_EQ(bytes.code, 1);
    EXPECT_TRUE(bytes.lines.empty());
}

TEST_F(ShareCli, ListsSharesWithTheirTypes) {
    CliRun run = cli("--list-shares 127.0.0.1");
    EXPECT_EQ(run.code, 0);
    // Sorting removes any dependence on the order the cli lists shares in; a tab separates each
    // name from its type.
    std::sort(run.lines.begin(), run.lines.end());
    EXPECT_EQ(run.lines, (std::vector<std::string>{"IPC$\tIPC (special)", "admin$\tDisk (special)",
                                                   "print$\tDisk", "public\tDisk", "queue\tPrinter",
                                                   "secret\tDisk"}));
    EXPECT_EQ(cli("--list-shares //127.0.0.1").lines.size(), 6u);
}

TEST_F(ShareCli, LogsOnWithAPasswordFileStandardInputOrStoredCredentials) {
    const std::string target = "'\\\\127.0.0.1\\secret'";
    const std::vector<std::string> found{"\\\\127.0.0.1\\secret\\private.txt"};
    // Without a user the run logs on as guest, which secret refuses, giving exit code 2.
    EXPECT_EQ(cli(target).code, 2); // guest: the share refuses, the run did not search it

    const auto passwordFile = dir_.path() / "password";
    {
        FILE* f = std::fopen(passwordFile.c_str(), "w");
        std::fputs("alice-pw\n", f);
        std::fclose(f);
    }
    const CliRun fromFile =
        cli("--user alice --password-file " + ShellQuote(passwordFile.string()) + " " + target);
    EXPECT_EQ(fromFile.code, 0);
    EXPECT_EQ(fromFile.lines, found);

    // "-" makes the cli read the password from standard input, which cli() feeds through printf.
    const CliRun fromInput = cli("--user alice --password-file - " + target, "alice-pw");
    EXPECT_EQ(fromInput.lines, found);

    EXPECT_EQ(cli("--user alice --password-file - " + target, "wrong").code, 2);

    {
        // XDG_DATA_HOME is pointed at the folder cli() passes as --data-root, so the credentials
        // TNetworkPasswords stores here are the ones the later runs find.
        test::ScopedEnv dataHome("XDG_DATA_HOME", (dir_.path() / "data").string());
        DataFolder::Ensure();
        TNetworkPasswords passwords;
        passwords.Add("\\\\127.0.0.1", "alice", "alice-pw");
    }
    EXPECT_EQ(cli(target).lines, found);
    // The ad hoc log-on wins over the stored one.
    EXPECT_EQ(cli("--user alice --password-file - " + target, "wrong").code, 2);
}

TEST_F(ShareCli, RefusesShareTargetsThatCarryCredentialsPortsOrEscapes) {
    for (const char* target :
         {"smb://alice:pw@127.0.0.1/secret", "smb://127.0.0.1:445/public",
          "//127.0.0.1/public/../x", "smb://127.0.0.1/public/a%5Cb", "'\\\\'"}) {
        // Every refused target must end with code 2 and print nothing, the last one being only two
        // backslashes with no host or share.
        const CliRun run = cli(target);
        EXPECT_EQ(run.code, 2) << target;
        EXPECT_TRUE(run.lines.empty()) << target;
    }
}

} // namespace
} // namespace ferrisk
