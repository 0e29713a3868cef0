// Tests of the activity log file: time stamps, the separator line, replacing an old file, whole
// lines from many threads at once, and a log whose file could not be created.
#include "engine/run/log_file.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

// Fifty-nine equals signs and a CR LF: the line Create writes at the top of a fresh file, which
// the expected texts below start with.
const std::string kSeparatorLine = std::string(59, '=') + "\r\n";

// A clock that always shows one moment, so that whole lines can be compared.
TLogFile::Clock FixedClock(int year, int month, int day, int hour, int minute, int second,
                           int millisecond) {
    // date holds year, month and day, and time holds hour, minute, second and millisecond, as the
    // stamp cases below show.
    LogTime t;
    t.date = {year, month, day};
    t.time = {hour, minute, second, millisecond};
    // The lambda copies t, so the clock keeps its moment after this function returns and gives
    // that same moment on every reading.
    return [t] { return t; };
}

// The lines of a log file without their CR LF; fails the test on a line end that is not CR LF.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find("\r\n", pos);
        // Bytes after the last CR LF mean the file did not end with a whole line; they are
        // reported and left out of the result.
        if (end == std::string::npos) {
            ADD_FAILURE() << "text after the last CR LF: " << text.substr(pos);
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        // Steps past the two bytes of CR LF to the start of the next line.
        pos = end + 2;
    }
    // Any CR or LF still inside a line was a line end of some other form.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare CR or LF in: " << line;
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Time stamps

struct StampCase {
    LogTime when;
    std::string stamp;
};

class LogStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(LogStampTest, PadsEveryField) {
    EXPECT_EQ(FormatLogStamp(GetParam().when), GetParam().stamp);
}

// The year is padded to four digits, so 987 gives "0987". Month, day, hour, minute and second are
// padded to two digits, and milliseconds to three, so 12 gives "012" and 5 gives "005". The stamp
// ends with two spaces and "|", 26 characters in all, which puts the "|" at index 25.
INSTANTIATE_TEST_SUITE_P(
    Stamps, LogStampTest,
    ::testing::Values(StampCase{{{2024, 3, 5}, {7, 8, 9, 12}}, "2024.03.05 07:08:09.012  |"},
                      StampCase{{{1999, 12, 31}, {23, 59, 59, 999}}, "1999.12.31 23:59:59.999  |"},
                      StampCase{{{2030, 1, 1}, {0, 0, 0, 0}}, "2030.01.01 00:00:00.000  |"},
                      StampCase{{{987, 10, 10}, {10, 10, 10, 5}}, "0987.10.10 10:10:10.005  |"}));

TEST(LogStampTest, CurrentTimeHasTheStampShape) {
    // Uses the real clock, so only the shape can be checked.
    const std::string stamp = FormatLogStamp(CurrentLogTime());
    EXPECT_TRUE(
        std::regex_match(stamp, std::regex(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  \|)")))
        << stamp;
}

// ---------------------------------------------------------------------------------------------
// Create and Write

class LogFileTest : public ::testing::Test {
protected:
    test::TempDir dir_;
    // Declared after dir_, so dir_ is built first: members are initialised in declaration order.
    fs::path logPath_ = dir_.path() / "ferrisk.log";
};

TEST_F(LogFileTest, CreateWritesTheSeparatorThenStampedLines) {
    TLogFile log(FixedClock(2024, 3, 5, 7, 8, 9, 12));
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    log.Write("***** Program Start *****");
    log.Write("");
    // The file is read while the log is still open, so each Write reaches the file before it
    // returns. An empty message still gets its stamp line.
    EXPECT_EQ(test::readFile(logPath_),
              kSeparatorLine + "2024.03.05 07:08:09.012  |***** Program Start *****\r\n"
                               "2024.03.05 07:08:09.012  |\r\n");
    EXPECT_TRUE(log.IsOpen());
    // Path returns the path that Create was given.
    EXPECT_EQ(log.Path(), logPath_.string());
}

TEST_F(LogFileTest, LinesCarryTheRealClocksStamp) {
    // With no clock argument, the log reads the real time.
    TLogFile log;
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    log.Write("one");
    log.Write("two");
    const std::vector<std::string> lines = SplitCrLf(test::readFile(logPath_));
    // The separator plus one line for each Write.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(59, '='));
    const std::regex shape(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  \|(one|two))");
    EXPECT_TRUE(std::regex_match(lines[1], shape)) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], shape)) << lines[2];
}

TEST_F(LogFileTest, MessageWithCrLfKeepsItsContinuationLines) {
    TLogFile log(FixedClock(2024, 3, 5, 7, 8, 9, 12));
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    // Text after an embedded CR LF is written as given, with no stamp of its own. Its 25 spaces
    // put its "|" at index 25, under the stamp's "|".
    log.Write("first\r\n                         |second");
    const std::vector<std::string> lines = SplitCrLf(test::readFile(logPath_));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "2024.03.05 07:08:09.012  |first");
    EXPECT_EQ(lines[2], "                         |second");
    EXPECT_EQ(lines[1].find('|'), lines[2].find('|'));
}

TEST_F(LogFileTest, CreateReplacesAnOldFileAndLeavesOneSeparator) {
    // An old file from an earlier run must be truncated, not appended to.
    dir_.write("ferrisk.log", "old contents of an earlier run\r\n");
    {
        TLogFile first(FixedClock(2024, 1, 1, 0, 0, 0, 0));
        ASSERT_TRUE(first.Create(logPath_.string()).ok());
        first.Write("from the first start");
    }
    // The first object is destroyed before this one opens the same path, and its line is gone from
    // the file as well.
    TLogFile second(FixedClock(2024, 1, 2, 0, 0, 0, 0));
    ASSERT_TRUE(second.Create(logPath_.string()).ok());
    second.Write("from the second start");
    // Creating again in the same object also starts over.
    ASSERT_TRUE(second.Create(logPath_.string()).ok());
    second.Write("after the restart");
    // Only the last Create's separator and the line written after it remain.
    EXPECT_EQ(test::readFile(logPath_),
              kSeparatorLine + "2024.01.02 00:00:00.000  |after the restart\r\n");
}

// A symbolic link at the log path is replaced by a new regular file, and the file it pointed at
// keeps its contents.
TEST_F(LogFileTest, CreateReplacesASymbolicLinkInsteadOfWritingThroughIt) {
    const fs::path victim = dir_.write("victim.txt", "must stay");
    fs::create_symlink(victim, logPath_);
    TLogFile log;
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    log.Write("line");
    EXPECT_EQ(test::readFile(victim), "must stay");
    EXPECT_FALSE(fs::is_symlink(logPath_));
    EXPECT_TRUE(test::readFile(logPath_).starts_with(kSeparatorLine));
}

TEST_F(LogFileTest, NewFileIsReadableByItsOwnerOnly) {
    TLogFile log;
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    struct stat st {};
    ASSERT_EQ(::stat(logPath_.c_str(), &st), 0);
    // Only the permission bits are compared: 0600 gives read and write to the owner and nothing to
    // group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, FailedCreateIsReportedAndLaterWritesDoNothing) {
    // The parent folder does not exist, so the open must fail.
    const fs::path unreachable = dir_.path() / "missing-folder" / "ferrisk.log";
    TLogFile log;
    const Status status = log.Create(unreachable.string());
    EXPECT_FALSE(status.ok());
    // The error message names the path that failed.
    EXPECT_NE(status.message().find(unreachable.string()), std::string::npos) << status.message();
    EXPECT_FALSE(log.IsOpen());
    // A failed Create leaves no path behind.
    EXPECT_EQ(log.Path(), "");
    log.Write("goes nowhere");
    // Writing to a log that never opened creates no file.
    EXPECT_FALSE(fs::exists(unreachable));
}

TEST_F(LogFileTest, WriteAfterCloseDoesNothing) {
    TLogFile log(FixedClock(2024, 3, 5, 7, 8, 9, 12));
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    log.Write("kept");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    // After Close, writes are dropped and the file keeps what was written before.
    log.Write("dropped");
    EXPECT_EQ(test::readFile(logPath_), kSeparatorLine + "2024.03.05 07:08:09.012  |kept\r\n");
}

TEST_F(LogFileTest, LinesFromManyThreadsNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 400;
    // A clock that moves on by one millisecond at every reading.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    TLogFile log([ticks] {
        const int n = ticks->fetch_add(1);
        LogTime t;
        t.date = {2024, 1, 1};
        // Reading number n becomes a time: n = 3723004 gives 01:02:03.004. A few thousand readings
        // stay within the first minute, and zero padding lets later stamps compare greater as
        // plain strings.
        t.time = {n / 3'600'000, n / 60'000 % 60, n / 1000 % 60, n % 1000};
        return t;
    });
    ASSERT_TRUE(log.Create(logPath_.string()).ok());
    {
        // std::jthread joins on destruction, so leaving this block waits for every writer before
        // the file is read.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&log, t] {
                // Long bodies of one letter per thread: a line broken up by another thread's
                // bytes shows up as a foreign letter or a wrong length.
                const std::string body(1500 + t * 37, static_cast<char>('a' + t));
                for (int i = 0; i < kLinesPerThread; ++i) {
                    log.Write("T" + std::to_string(t) + " #" + std::to_string(i) + " " + body);
                }
            });
        }
    }
    const std::vector<std::string> lines = SplitCrLf(test::readFile(logPath_));
    // The separator plus 8 × 400 = 3200 written lines.
    ASSERT_EQ(lines.size(), 1u + kThreads * kLinesPerThread);
    EXPECT_EQ(lines[0], std::string(59, '='));

    const std::regex shape(
        R"((\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3})  \|T(\d) #(\d+) ([a-z]+))");
    // operator[] starts each thread's expected index at 0 on first use.
    std::map<int, int> nextIndex;
    // Starts empty, so it sorts before the first stamp.
    std::string previousStamp;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[n], m, shape))
            << "line " << n << ": " << lines[n].substr(0, 80);
        const int t = std::stoi(m[2].str());
        const std::string body = m[4].str();
        EXPECT_EQ(body, std::string(1500 + t * 37, static_cast<char>('a' + t))) << "line " << n;
        // Each thread's lines appear in the order it wrote them.
        EXPECT_EQ(std::stoi(m[3].str()), nextIndex[t]++) << "line " << n;
        // The stamp is read under the lock, so stamps rise strictly down the file.
        EXPECT_LT(previousStamp, m[1].str()) << "line " << n;
        previousStamp = m[1].str();
    }
    // Every thread's index reached 400, so no line went missing.
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(nextIndex[t], kLinesPerThread) << "thread " << t;
    }
}

} // namespace
} // namespace ferrisk
