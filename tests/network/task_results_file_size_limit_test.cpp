// A scheduled task's results file that outgrows the file size limit (RLIMIT_FSIZE) while
// ferrisk-cli run-task writes it: the program is not ended by SIGXFSZ, says that the results
// were not saved and why, exits with status 2, and the previous results file stays whole.
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

struct CliOutcome {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string output; ///< standard output and standard error together
};

/// Runs ferrisk-cli (beside this test executable) with `args`; a `fileSizeLimit` above 0 is
/// set as RLIMIT_FSIZE of that process only.
CliOutcome cli(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0) {
    const std::string program =
        (fs::read_symlink("/proc/self/exe").parent_path() / "ferrisk-cli").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (fileSizeLimit > 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    CliOutcome out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        out.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    out.exited = WIFEXITED(status);
    out.code = out.exited ? WEXITSTATUS(status) : -1;
    out.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return out;
}

TEST(TaskResultsFileSizeLimit, AResultsFileBeyondTheLimitIsNotSavedAndTheOldOneStays) {
    test::TempDir dir;
    const std::string files = dir.mkdir("files").string();
    const std::string dataRoot = (dir.path() / "data").string();
    for (int i = 0; i < 3; ++i)
        dir.write("files/f" + std::to_string(i) + ".txt", "x");
    ASSERT_EQ(cli({"config", "save", "Local", "--data-root", dataRoot, "--search-in", "only",
                   "--resource", files})
                  .code,
              0);
    ASSERT_EQ(cli({"task", "add", "Report", "--data-root", dataRoot, "--config", "Local", "--mask",
                   "*", "--paused"})
                  .code,
              0);
    ASSERT_EQ(cli({"run-task", "Report", "--data-root", dataRoot}).code, 0);
    const fs::path database = dir.path() / "data" / "Ferrisk" / "Database";
    const fs::path results = database / "Report.csv";
    const std::string before = test::readFile(results);
    ASSERT_FALSE(before.empty());
    ASSERT_LT(before.size(), 4096u);
    const auto entriesBefore = std::distance(fs::directory_iterator(database), {});

    // 300 more files: the new results file needs several times the limit.
    for (int i = 0; i < 300; ++i)
        dir.write("files/a rather long file name, number " + std::to_string(i) + ".txt", "x");
    const CliOutcome run = cli({"run-task", "Report", "--data-root", dataRoot}, 4096);
    ASSERT_TRUE(run.exited) << "ferrisk-cli was ended by signal " << run.signal;
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_NE(run.output.find("303 files, results not saved"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("File too large"), std::string::npos) << run.output;
    EXPECT_EQ(test::readFile(results), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(database), {}), entriesBefore)
        << "a temporary file was left behind";

    // Without the limit the same run writes the whole file.
    EXPECT_EQ(cli({"run-task", "Report", "--data-root", dataRoot}).code, 0);
    EXPECT_GT(test::readFile(results).size(), 4096u);
}

} // namespace
} // namespace ferrisk
