// The activity log of the process: the switch that turns it on, the one log file every writer
// shares, and the texts of the lines that the engine and the front ends write to it.
//
// A writer asks for the log and composes its line only when there is one:
//
//     if (TLogFile* log = ActivityLog())
//         log->Write(ManualStopMessage(runLabel));
#pragma once

#include "base/status.h"
#include "engine/run/log_file.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace ferrisk {

/// True when the program was started with the "/dev" switch. Set once at start-up, before any
/// search thread exists, and never changed afterwards.
extern std::atomic<bool> LoggingEnabled;

/// The process's activity log; null while LoggingEnabled is false or the log has not been started
/// (or has been stopped). The object stays valid for the life of the process, so a thread that
/// still holds the pointer after StopActivityLog() only writes into a closed log, which does
/// nothing.
TLogFile* ActivityLog();

/// Opens the process's activity log at `path` (the caller passes DataRoot/Ferrisk/ferrisk.log),
/// replacing any file there and writing the separator line. Does nothing and succeeds while
/// LoggingEnabled is false, so that no file is created without the switch. On failure the log
/// stays off and ActivityLog() keeps returning null.
Status StartActivityLog(const std::string& path);

/// Closes the process's activity log; ActivityLog() returns null afterwards. The caller writes
/// ProgramStopMessage() first.
void StopActivityLog();

/// `RunLabel` of the main window's runs.
constexpr std::string_view kRunLabelInteractive = "GUI";
/// `RunLabel` of scheduled runs (the spelling is the one the log has always had).
constexpr std::string_view kRunLabelScheduled = "Sheduled";

/// "True" or "False", as booleans appear in log lines.
std::string_view LogBool(bool value);

/// Text taken from outside the program (names, paths, masks, the command line) made safe for one
/// log line: every control character (bytes below 0x20 and 0x7F) becomes "\xHH" with two
/// upper-case hex digits, so that a folder name holding a line break cannot forge log lines.
/// All other bytes are kept. The message builders below apply this to every text argument.
std::string LogSafeText(std::string_view text);

/// "***** Program Start *****"
std::string ProgramStartMessage();

/// "***** Program Stop  *****" (two blanks before the closing asterisks).
std::string ProgramStopMessage();

/// `text` with the password of every "scheme://user:password@host" address in it replaced by
/// "***", so that no log or message repeats a password typed into an address.
std::string HideAddressPasswords(std::string_view text);

/// "Started with parameters: " + the whole command line, its address passwords hidden.
std::string StartedWithParametersMessage(std::string_view commandLine);

/// "Configuration loaded: " + the configuration's name.
std::string ConfigurationLoadedMessage(std::string_view configurationName);

/// Start of a run of the main window: "Start %s search: FileMask: '%s', Inclusive: '%s', Search
/// Text: '%s', Inclusive: '%s', Fuzzy: '%s'" with the run label, the mask text, masks inclusive,
/// the search text, text inclusive and fuzzy.
std::string InteractiveSearchStartMessage(std::string_view runLabel, std::string_view maskText,
                                          bool masksInclusive, std::string_view searchText,
                                          bool textInclusive, bool fuzzy);

/// Start of a scheduled run: "Start %s search (Sedules Name: '%s'): FileMask: '%s', Inclusive:
/// '%s', Search Text: '%s', Inclusive: '%s', Fuzzy: '%s'" with the run label, the task's name
/// and the same values as InteractiveSearchStartMessage().
std::string ScheduledSearchStartMessage(std::string_view runLabel, std::string_view taskName,
                                        std::string_view maskText, bool masksInclusive,
                                        std::string_view searchText, bool textInclusive,
                                        bool fuzzy);

/// The configuration of a run as one message of five lines joined by CR LF; lines two to five
/// start with 25 blanks so that their "|" stands under the bar of the time stamp:
///
///     <label> search Configuration:
///                              |Name: '<name>',
///                              |Max Threads: <threads>,
///                              |Search On Local Drives: 'True',
///                              |Search On FTP: 'False'
std::string ConfigurationBlockMessage(std::string_view runLabel, std::string_view configurationName,
                                      int threadsCount, bool searchOnLocal, bool searchOnFtp);

/// A queued target dropped by the excluding list: label + " search: Resource " + the resource
/// (or address) + " in excluding list.".
std::string ExcludedResourceMessage(std::string_view runLabel, std::string_view resource);

/// A share worker starts on a folder: label + " search (Thread: " + the thread's identifier in
/// decimal + "): Search in: " + the folder.
std::string SearchInFolderMessage(std::string_view runLabel, std::uint64_t threadId,
                                  std::string_view folder);

/// A file or folder that could not be searched and was skipped on its own: label + " search
/// (Thread: " + the thread's identifier + "): Skipped: " + the path + " (" + why + ")".
std::string SkippedEntryMessage(std::string_view runLabel, std::uint64_t threadId,
                                std::string_view path, std::string_view reason);

/// A target that did not end complete: label + " search: " + the target + ": Stopped (" + why
/// + ")", the words of its row in the threads view.
std::string TargetStoppedMessage(std::string_view runLabel, std::string_view target,
                                 std::string_view reason);

/// How a run with incomplete targets ended: label + " search: " + the outcome ("Complete, 2
/// hosts unreachable").
std::string RunOutcomeMessage(std::string_view runLabel, std::string_view outcome);

/// The user stopped a run: label + " search: manual stop".
std::string ManualStopMessage(std::string_view runLabel);

/// End of a run of the main window: label + " search:  Found: %s files    Total size: %s" with
/// the number of result rows and the size text of the total.
std::string InteractiveSearchEndMessage(std::string_view runLabel, std::int64_t foundCount,
                                        std::string_view totalSizeText);

/// End of a scheduled run: label + " search:  Found: %s files " (with the trailing blank) with
/// the number of result rows.
std::string ScheduledSearchEndMessage(std::string_view runLabel, std::int64_t foundCount);

} // namespace ferrisk
