// Tests of the process's activity log: the exact text of every line it gets, the configuration
// block's layout, control characters in outside text, and the switch that turns it on.
#include "engine/run/activity_log.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Message texts

struct MessageCase {
    const char* label;
    std::string built;
    std::string expected;
};

class LogMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LogMessageTest, HasTheExactText) {
    EXPECT_EQ(GetParam().built, GetParam().expected);
}

std::string CaseName(const ::testing::TestParamInfo<MessageCase>& info) {
    return info.param.label;
}

const std::string kGui(kRunLabelInteractive);
const std::string kScheduled(kRunLabelScheduled);

INSTANTIATE_TEST_SUITE_P(
    Lines, LogMessageTest,
    ::testing::Values(
        MessageCase{"ProgramStart", ProgramStartMessage(), "***** Program Start *****"},
        MessageCase{"ProgramStopHasTwoBlanks", ProgramStopMessage(), "***** Program Stop  *****"},
        MessageCase{"StartedWithParameters",
                    StartedWithParametersMessage("/usr/bin/ferrisk /dev /C Office"),
                    "Started with parameters: /usr/bin/ferrisk /dev /C Office"},
        MessageCase{"ConfigurationLoaded", ConfigurationLoadedMessage("Office"),
                    "Configuration loaded: Office"},
        MessageCase{"InteractiveStart",
                    InteractiveSearchStartMessage(kGui, "*.doc", true, "", true, false),
                    "Start GUI search: FileMask: '*.doc', Inclusive: 'True', Search Text: '', "
                    "Inclusive: 'True', Fuzzy: 'False'"},
        // Each boolean set differently from its neighbours, so a swapped argument shows.
        MessageCase{
            "InteractiveStartFlagsInOrder",
            InteractiveSearchStartMessage(kGui, "*.txt;*.md", false, "budget 2024", true, true),
            "Start GUI search: FileMask: '*.txt;*.md', Inclusive: 'False', Search Text: "
            "'budget 2024', Inclusive: 'True', Fuzzy: 'True'"},
        MessageCase{"InteractiveStartTextExclusive",
                    InteractiveSearchStartMessage(kGui, "*", true, "x", false, false),
                    "Start GUI search: FileMask: '*', Inclusive: 'True', Search Text: 'x', "
                    "Inclusive: 'False', Fuzzy: 'False'"},
        MessageCase{
            "ScheduledStart",
            ScheduledSearchStartMessage(kScheduled, "Nightly", "*.xls", false, "", true, false),
            "Start Sheduled search (Sedules Name: 'Nightly'): FileMask: '*.xls', "
            "Inclusive: 'False', Search Text: '', Inclusive: 'True', Fuzzy: 'False'"},
        MessageCase{"ExcludedResource", ExcludedResourceMessage(kGui, "192.168.0.5"),
                    "GUI search: Resource 192.168.0.5 in excluding list."},
        MessageCase{"ExcludedResourceScheduled", ExcludedResourceMessage(kScheduled, "\\\\PC1"),
                    "Sheduled search: Resource \\\\PC1 in excluding list."},
        MessageCase{"SearchInFolder",
                    SearchInFolderMessage(kGui, 140234567u, "\\\\PC1\\Docs\\Reports"),
                    "GUI search (Thread: 140234567): Search in: \\\\PC1\\Docs\\Reports"},
        MessageCase{"SearchInFolderLargeThreadId",
                    SearchInFolderMessage(kScheduled, 18446744073709551615u, "/home/u"),
                    "Sheduled search (Thread: 18446744073709551615): Search in: /home/u"},
        MessageCase{"ManualStop", ManualStopMessage(kGui), "GUI search: manual stop"},
        MessageCase{"InteractiveEnd", InteractiveSearchEndMessage(kGui, 1234, "5.6 MB"),
                    "GUI search:  Found: 1234 files    Total size: 5.6 MB"},
        MessageCase{"InteractiveEndNothingFound", InteractiveSearchEndMessage(kGui, 0, "0 B"),
                    "GUI search:  Found: 0 files    Total size: 0 B"},
        MessageCase{"ScheduledEndKeepsTrailingBlank", ScheduledSearchEndMessage(kScheduled, 17),
                    "Sheduled search:  Found: 17 files "},
        MessageCase{"ConfigurationBlock",
                    ConfigurationBlockMessage(kGui, "Default", 10, true, false),
                    "GUI search Configuration:\r\n"
                    "                         |Name: 'Default',\r\n"
                    "                         |Max Threads: 10,\r\n"
                    "                         |Search On Local Drives: 'True',\r\n"
                    "                         |Search On FTP: 'False'"},
        MessageCase{"ConfigurationBlockOtherFlags",
                    ConfigurationBlockMessage(kScheduled, "Nightly scan", 3, false, true),
                    "Sheduled search Configuration:\r\n"
                    "                         |Name: 'Nightly scan',\r\n"
                    "                         |Max Threads: 3,\r\n"
                    "                         |Search On Local Drives: 'False',\r\n"
                    "                         |Search On FTP: 'True'"}),
    CaseName);

TEST(LogMessageTest, RunLabelsAndBooleans) {
    EXPECT_EQ(kRunLabelInteractive, "GUI");
    EXPECT_EQ(kRunLabelScheduled, "Sheduled");
    EXPECT_EQ(LogBool(true), "True");
    EXPECT_EQ(LogBool(false), "False");
}

TEST(LogMessageTest, ConfigurationBlockBarsStandUnderTheStampsBar) {
    const std::string stamp = FormatLogStamp(LogTime{{2024, 3, 5}, {7, 8, 9, 12}});
    const std::string written = stamp + ConfigurationBlockMessage(kGui, "Default", 10, true, true);
    std::vector<std::string> lines;
    for (std::size_t pos = 0;;) {
        const std::size_t end = written.find("\r\n", pos);
        lines.push_back(written.substr(pos, end - pos));
        if (end == std::string::npos)
            break;
        pos = end + 2;
    }
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('|'), stamp.size() - 1) << line;
    }
}

// ---------------------------------------------------------------------------------------------
// Outside text with control characters

struct SafeTextCase {
    const char* label;
    std::string text;
    std::string safe;
};

class LogSafeTextTest : public ::testing::TestWithParam<SafeTextCase> {};

TEST_P(LogSafeTextTest, EscapesControlCharactersOnly) {
    EXPECT_EQ(LogSafeText(GetParam().text), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogSafeTextTest,
    ::testing::Values(SafeTextCase{"Plain", "\\\\PC1\\Docs\\a b.txt", "\\\\PC1\\Docs\\a b.txt"},
                      SafeTextCase{"CrLf", "a\r\nb", "a\\x0D\\x0Ab"},
                      SafeTextCase{"TabAndDelete", "x\ty\x7F", "x\\x09y\\x7F"},
                      SafeTextCase{"NulByte", std::string("n\0m", 3), "n\\x00m"},
                      SafeTextCase{"Utf8Kept", "/home/u/\xD0\x96\xC3\xA9",
                                   "/home/u/\xD0\x96\xC3\xA9"},
                      SafeTextCase{"Empty", "", ""}),
    [](const ::testing::TestParamInfo<SafeTextCase>& info) { return info.param.label; });

// A password typed into an address ("ftp://user:pass@host/") must not reach the log file.
TEST(HideAddressPasswords, ReplacesThePasswordOfEveryAddress) {
    const std::pair<const char*, const char*> cases[] = {
        {"ferrisk-cli ftp://alice:secret@host:21/ -m *.txt",
         "ferrisk-cli ftp://alice:***@host:21/ -m *.txt"},
        {"ftp://a:b@h1/ ftp://c:d@h2", "ftp://a:***@h1/ ftp://c:***@h2"},
        {"ftp://a:p@ss@host/pub", "ftp://a:***@host/pub"}, // an "@" inside the password
        {"ftp://alice@host:2121/ sftp://host:22/x", "ftp://alice@host:2121/ sftp://host:22/x"},
        {"sftp://ann:pw@files:2222/srv ftps://bob:x@h/",
         "sftp://ann:***@files:2222/srv ftps://bob:***@h/"},
        {"/home/u/a:b@c.txt", "/home/u/a:b@c.txt"},
        {"no address", "no address"},
    };
    for (const auto& [text, hidden] : cases)
        EXPECT_EQ(HideAddressPasswords(text), hidden) << text;
    EXPECT_EQ(StartedWithParametersMessage("x ftp://u:pw@h/"),
              "Started with parameters: x ftp://u:***@h/");
}

// A folder name may hold a line break on Linux; written as it is, it would forge log lines.
TEST(LogMessageTest, FolderNameWithLineBreakCannotForgeALine) {
    const std::string message = SearchInFolderMessage(
        kGui, 7, "/srv/x\r\n2024.01.01 00:00:00.000  |***** Program Stop  *****");
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
    EXPECT_EQ(message, "GUI search (Thread: 7): Search in: /srv/x\\x0D\\x0A2024.01.01 "
                       "00:00:00.000  |***** Program Stop  *****");
}

TEST(LogMessageTest, EveryOutsideTextIsMadeSafe) {
    const std::string bad = "a\nb";
    const std::vector<std::string> messages = {
        StartedWithParametersMessage(bad),
        ConfigurationLoadedMessage(bad),
        InteractiveSearchStartMessage(kGui, bad, true, bad, true, true),
        ScheduledSearchStartMessage(kScheduled, bad, bad, true, bad, true, true),
        ExcludedResourceMessage(kGui, bad),
        SearchInFolderMessage(kGui, 1, bad),
        InteractiveSearchEndMessage(kGui, 1, bad),
    };
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        EXPECT_NE(m.find("a\\x0Ab"), std::string::npos) << m;
    }
    // The configuration block keeps its own line breaks, and only those.
    const std::string block = ConfigurationBlockMessage(kGui, bad, 1, true, true);
    EXPECT_NE(block.find("|Name: 'a\\x0Ab',"), std::string::npos) << block;
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 4);
}

// ---------------------------------------------------------------------------------------------
// The process's log and its switch

class ProcessLogTest : public ::testing::Test {
protected:
    void TearDown() override {
        StopActivityLog();
        LoggingEnabled = false;
    }

    test::TempDir dir_;
    fs::path logPath_ = dir_.path() / "Ferrisk" / "ferrisk.log";

    void SetUp() override { fs::create_directories(logPath_.parent_path()); }
};

TEST_F(ProcessLogTest, WithoutTheSwitchNoFileIsCreated) {
    LoggingEnabled = false;
    EXPECT_TRUE(StartActivityLog(logPath_.string()).ok());
    EXPECT_EQ(ActivityLog(), nullptr);
    EXPECT_FALSE(fs::exists(logPath_));
}

TEST_F(ProcessLogTest, StartedLogTakesLinesUntilStopped) {
    LoggingEnabled = true;
    ASSERT_TRUE(StartActivityLog(logPath_.string()).ok());
    TLogFile* log = ActivityLog();
    ASSERT_NE(log, nullptr);
    log->Write(ProgramStartMessage());
    log->Write(ProgramStopMessage());
    StopActivityLog();
    EXPECT_EQ(ActivityLog(), nullptr);
    // A thread that still holds the pointer writes into a closed log: nothing happens.
    log->Write("late line");

    const std::string text = test::readFile(logPath_);
    EXPECT_TRUE(text.starts_with(std::string(59, '=') + "\r\n")) << text;
    EXPECT_NE(text.find("  |***** Program Start *****\r\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("  |***** Program Stop  *****\r\n")) << text;
    EXPECT_EQ(text.find("late line"), std::string::npos);
}

TEST_F(ProcessLogTest, SecondStartLeavesOneSeparatorAtTheTop) {
    LoggingEnabled = true;
    ASSERT_TRUE(StartActivityLog(logPath_.string()).ok());
    ActivityLog()->Write("first start");
    StopActivityLog();
    ASSERT_TRUE(StartActivityLog(logPath_.string()).ok());
    ActivityLog()->Write("second start");

    const std::string text = test::readFile(logPath_);
    const std::string separator = std::string(59, '=') + "\r\n";
    EXPECT_TRUE(text.starts_with(separator)) << text;
    EXPECT_EQ(text.find(separator, 1), std::string::npos) << text;
    EXPECT_EQ(text.find("first start"), std::string::npos) << text;
    EXPECT_NE(text.find("second start"), std::string::npos) << text;
}

TEST_F(ProcessLogTest, FailedStartIsReportedAndLeavesTheLogOff) {
    LoggingEnabled = true;
    const fs::path unreachable = dir_.path() / "no-such-folder" / "ferrisk.log";
    const Status status = StartActivityLog(unreachable.string());
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(ActivityLog(), nullptr);
}

} // namespace
} // namespace ferrisk
