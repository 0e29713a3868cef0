// Saving a table file when the disk fills up or the file size limit (RLIMIT_FSIZE) is reached,
// in both file layouts (the binary catalogue tables, the CSV layout of task results files): the
// save fails with the reason, the previous file stays whole and readable, no temporary file is
// left beside it, and the process is not ended by SIGXFSZ. Each save runs in a child process,
// which takes the limit or mounts a small tmpfs of its own.
#include "catalogues/catalog_table.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

CatalogTable makeTable(int rows) {
    CatalogTable t;
    t.addField("ID", FieldType::AutoInc, 0, true);
    t.addField("Filename", FieldType::String, 255);
    t.addField("Size", FieldType::LargeInt);
    t.addField("NOTES", FieldType::Memo);
    t.addIndex("Index1", {"ID"});
    t.open();
    for (int i = 0; i < rows; ++i) {
        t.append();
        t.setString("Filename", "/data/folder " + std::to_string(i) + "/report.txt");
        t.setInteger("Size", 1000 + i);
        t.setString("NOTES", std::string(200, static_cast<char>('a' + i % 26)));
        t.post();
    }
    return t;
}

/// The outcome of a child process: how it ended and the lines it wrote.
struct ChildOutcome {
    bool exited = false; ///< ended by _exit, not by a signal
    int code = -1;
    int signal = 0;
    std::vector<std::string> lines;

    /// The value of the line "key=value", empty when there is none.
    std::string Get(const std::string& key) const {
        for (const auto& line : lines)
            if (line.rfind(key + "=", 0) == 0)
                return line.substr(key.size() + 1);
        return {};
    }
};

/// Runs `body` in a child process; what it returns is sent back as lines. The child ends with
/// exit code 0, or with `body`'s own exit when it calls _exit.
ChildOutcome inChild(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        const std::string report = body();
        std::size_t done = 0;
        while (done < report.size()) {
            const ssize_t n = ::write(pipeFds[1], report.data() + done, report.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ChildOutcome out;
    out.exited = WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        out.lines.push_back(line);
    return out;
}

/// Names of the entries of a folder, sorted, joined by blanks.
std::string folderListing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}

struct Layout {
    const char* name;
    StreamFormat format;
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class DiskFullSave : public ::testing::TestWithParam<Layout> {
protected:
    test::TempDir dir_;
};

// The save outgrows RLIMIT_FSIZE. Before, SIGXFSZ ended the process in the middle of writing
// the temporary file, which stayed beside the table; now the save fails with EFBIG.
TEST_P(DiskFullSave, AFileSizeLimitFailsTheSaveAndKeepsThePreviousFile) {
    const Layout layout = GetParam();
    const std::string path = (dir_.path() / "table.tbl").string();
    ASSERT_TRUE(makeTable(3).saveTo(path, layout.format));
    const std::string before = test::readFile(path);
    ASSERT_LT(before.size(), 4096u);

    const ChildOutcome child = inChild([&] {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const Status saved = makeTable(500).saveTo(path, layout.format);
        return std::string("saved=") + (saved ? "yes" : "no") + "\nmessage=" + saved.message() +
               "\n";
    });
    ASSERT_TRUE(child.exited) << "the process was ended by signal " << child.signal;
    EXPECT_EQ(child.Get("saved"), "no");
    EXPECT_NE(child.Get("message").find("File too large"), std::string::npos)
        << child.Get("message");
    EXPECT_EQ(test::readFile(path), before);
    CatalogTable reread = makeTable(0);
    ASSERT_TRUE(reread.loadFrom(path, layout.format));
    EXPECT_EQ(reread.recordCount(), 3);
    EXPECT_EQ(folderListing(dir_.path()), "table.tbl") << "a temporary file was left behind";
}

// The disk is full: a tmpfs of 256 KiB, mounted in a mount namespace of the child's own,
// filled up with another file before the save. Needs root (or the right to make namespaces).
TEST_P(DiskFullSave, AFullDiskFailsTheSaveAndKeepsThePreviousFile) {
    const Layout layout = GetParam();
    const fs::path disk = dir_.mkdir("disk");
    const ChildOutcome child = inChild([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
            return "skip=cannot mount a tmpfs here (needs root)\n";
        const std::string path = (disk / "table.tbl").string();
        if (!makeTable(3).saveTo(path, layout.format))
            return "skip=the first save failed\n";
        const std::string before = test::readFile(path);
        // Fill the disk to the last byte.
        const int filler = ::open((disk / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, block.data(), 1) > 0) { // the last partial block too
        }
        ::close(filler);
        const Status saved = makeTable(2000).saveTo(path, layout.format);
        CatalogTable reread = makeTable(0);
        const Status loaded = reread.loadFrom(path, layout.format);
        std::ostringstream report;
        report << "saved=" << (saved ? "yes" : "no") << "\nmessage=" << saved.message()
               << "\nunchanged=" << (test::readFile(path) == before ? "yes" : "no")
               << "\nrows=" << (loaded ? reread.recordCount() : -1)
               << "\nfolder=" << folderListing(disk) << "\n";
        return report.str();
    });
    if (const std::string why = child.Get("skip"); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_TRUE(child.exited) << "the process was ended by signal " << child.signal;
    EXPECT_EQ(child.Get("saved"), "no");
    EXPECT_NE(child.Get("message").find("No space left on device"), std::string::npos)
        << child.Get("message");
    EXPECT_EQ(child.Get("unchanged"), "yes");
    EXPECT_EQ(child.Get("rows"), "3");
    EXPECT_EQ(child.Get("folder"), "filler table.tbl") << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiskFullSave,
                         ::testing::Values(Layout{"Binary", StreamFormat::Binary},
                                           Layout{"Csv", StreamFormat::Csv}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ferrisk
