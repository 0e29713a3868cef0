// The process's activity log and the texts of its lines.
#include "engine/run/activity_log.h"

namespace ferrisk {

std::atomic<bool> LoggingEnabled{false};

namespace {

// The one log object of the process. It is created on first use and deliberately never
// destroyed: a worker thread that is still finishing while the process exits may hold the
// pointer, and a closed log is harmless where a destroyed one is not.
TLogFile& ProcessLog() {
    static TLogFile* const log = new TLogFile();
    return *log;
}

std::atomic<bool> g_logStarted{false};

constexpr std::string_view kContinuation = "                         |";

} // namespace

TLogFile* ActivityLog() {
    if (!LoggingEnabled.load(std::memory_order_acquire) ||
        !g_logStarted.load(std::memory_order_acquire)) {
        return nullptr;
    }
    return &ProcessLog();
}

Status StartActivityLog(const std::string& path) {
    if (!LoggingEnabled.load(std::memory_order_acquire)) {
        return Status::Ok();
    }
    g_logStarted.store(false, std::memory_order_release);
    Status status = ProcessLog().Create(path);
    g_logStarted.store(status.ok(), std::memory_order_release);
    return status;
}

void StopActivityLog() {
    g_logStarted.store(false, std::memory_order_release);
    ProcessLog().Close();
}

std::string_view LogBool(bool value) {
    return value ? "True" : "False";
}

std::string LogSafeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0x0F];
        } else {
            safe += c;
        }
    }
    return safe;
}

std::string ProgramStartMessage() {
    return "***** Program Start *****";
}

std::string ProgramStopMessage() {
    return "***** Program Stop  *****";
}

std::string HideAddressPasswords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t scheme = text.find("://", pos);
        if (scheme == std::string_view::npos)
            break;
        const std::size_t start = scheme + 3;
        // The authority ends at the path, or at a blank between two arguments.
        std::size_t end = text.find_first_of("/ \t", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::size_t at = text.substr(start, end - start).rfind('@');
        const std::size_t colon = text.substr(start, end - start).find(':');
        out.append(text.substr(pos, start - pos));
        if (at != std::string_view::npos && colon != std::string_view::npos && colon < at) {
            out.append(text.substr(start, colon + 1));
            out.append("***");
            out.append(text.substr(start + at, end - start - at));
        } else {
            out.append(text.substr(start, end - start));
        }
        pos = end;
    }
    out.append(text.substr(std::min(pos, text.size())));
    return out;
}

std::string StartedWithParametersMessage(std::string_view commandLine) {
    return "Started with parameters: " + LogSafeText(HideAddressPasswords(commandLine));
}

std::string ConfigurationLoadedMessage(std::string_view configurationName) {
    return "Configuration loaded: " + LogSafeText(configurationName);
}

namespace {

// The part shared by both start lines, from "FileMask:" to the end.
std::string StartTail(std::string_view maskText, bool masksInclusive, std::string_view searchText,
                      bool textInclusive, bool fuzzy) {
    std::string tail = "FileMask: '";
    tail += LogSafeText(maskText);
    tail += "', Inclusive: '";
    tail += LogBool(masksInclusive);
    tail += "', Search Text: '";
    tail += LogSafeText(searchText);
    tail += "', Inclusive: '";
    tail += LogBool(textInclusive);
    tail += "', Fuzzy: '";
    tail += LogBool(fuzzy);
    tail += "'";
    return tail;
}

} // namespace

std::string InteractiveSearchStartMessage(std::string_view runLabel, std::string_view maskText,
                                          bool masksInclusive, std::string_view searchText,
                                          bool textInclusive, bool fuzzy) {
    return "Start " + LogSafeText(runLabel) +
           " search: " + StartTail(maskText, masksInclusive, searchText, textInclusive, fuzzy);
}

std::string ScheduledSearchStartMessage(std::string_view runLabel, std::string_view taskName,
                                        std::string_view maskText, bool masksInclusive,
                                        std::string_view searchText, bool textInclusive,
                                        bool fuzzy) {
    return "Start " + LogSafeText(runLabel) + " search (Sedules Name: '" + LogSafeText(taskName) +
           "'): " + StartTail(maskText, masksInclusive, searchText, textInclusive, fuzzy);
}

std::string ConfigurationBlockMessage(std::string_view runLabel, std::string_view configurationName,
                                      int threadsCount, bool searchOnLocal, bool searchOnFtp) {
    std::string block = LogSafeText(runLabel);
    block += " search Configuration:";
    block += kLogLineEnd;
    block += kContinuation;
    block += "Name: '";
    block += LogSafeText(configurationName);
    block += "',";
    block += kLogLineEnd;
    block += kContinuation;
    block += "Max Threads: ";
    block += std::to_string(threadsCount);
    block += ",";
    block += kLogLineEnd;
    block += kContinuation;
    block += "Search On Local Drives: '";
    block += LogBool(searchOnLocal);
    block += "',";
    block += kLogLineEnd;
    block += kContinuation;
    block += "Search On FTP: '";
    block += LogBool(searchOnFtp);
    block += "'";
    return block;
}

std::string ExcludedResourceMessage(std::string_view runLabel, std::string_view resource) {
    return LogSafeText(runLabel) + " search: Resource " + LogSafeText(resource) +
           " in excluding list.";
}

std::string SearchInFolderMessage(std::string_view runLabel, std::uint64_t threadId,
                                  std::string_view folder) {
    return LogSafeText(runLabel) + " search (Thread: " + std::to_string(threadId) +
           "): Search in: " + LogSafeText(folder);
}

std::string SkippedEntryMessage(std::string_view runLabel, std::uint64_t threadId,
                                std::string_view path, std::string_view reason) {
    return LogSafeText(runLabel) + " search (Thread: " + std::to_string(threadId) +
           "): Skipped: " + LogSafeText(path) + " (" + LogSafeText(reason) + ")";
}

std::string TargetStoppedMessage(std::string_view runLabel, std::string_view target,
                                 std::string_view reason) {
    return LogSafeText(runLabel) + " search: " + LogSafeText(target) + ": Stopped (" +
           LogSafeText(reason) + ")";
}

std::string RunOutcomeMessage(std::string_view runLabel, std::string_view outcome) {
    return LogSafeText(runLabel) + " search: " + LogSafeText(outcome);
}

std::string ManualStopMessage(std::string_view runLabel) {
    return LogSafeText(runLabel) + " search: manual stop";
}

std::string InteractiveSearchEndMessage(std::string_view runLabel, std::int64_t foundCount,
                                        std::string_view totalSizeText) {
    return LogSafeText(runLabel) + " search:  Found: " + std::to_string(foundCount) +
           " files    Total size: " + LogSafeText(totalSizeText);
}

std::string ScheduledSearchEndMessage(std::string_view runLabel, std::int64_t foundCount) {
    return LogSafeText(runLabel) + " search:  Found: " + std::to_string(foundCount) + " files ";
}

} // namespace ferrisk
