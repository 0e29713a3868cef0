// ferrisk-cli's search: the default command, a run of the engine over the given targets.
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "cli/cli_options.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/export_results.h"
#include "cli/ftp_targets.h"
#include "cli/index_commands.h"
#include "cli/share_targets.h"
#include "engine/plan/run_plan.h"
#include "engine/plan/search_request.h"
#include "engine/results/result_export.h"
#include "engine/run/activity_log.h"
#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/run_texts.h"
#include "engine/run/thread_manager.h"
#include "engine/walk/local_drives.h"
#include "index/index_answer.h"
#include "index/index_sink.h"
#include "index/open_index.h"
#include "index/start_run.h"
#include "network/indexed_file_opener.h"
#include "network/run_services.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace ferrisk::cli {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted = true; }

// An answer from the index runs on the main thread: Ctrl-C cancels it directly (a lock-free
// atomic store, safe in a signal handler).
CancelToken indexCancel;

extern "C" void onIndexInterrupt(int) { indexCancel.Cancel(); }

std::string tsvLine(const ResultStore& t, int row, bool escaped) {
    auto text = [&](ResultColumn column) {
        const std::string value = t.Text(row, column);
        return escaped ? LogSafeText(value) : value; // a tab in a name would shift its cells
    };
    const DateParts d = DecodeDate(t.Date(row).value_or(0));
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", d.year, d.month, d.day);
    // The first cell is the path output's form: an entry of an archive is told from a file
    // whose name holds "|".
    return ResultPathText(t.Location(row), escaped) + "\t" + text(ResultColumn::Size) + "\t" + day + "\t" +
           text(ResultColumn::Time) + "\t" + text(ResultColumn::Attr) + "\t" +
           text(ResultColumn::Relevancy);
}

/// A JSON string: quotes, backslashes and control characters escaped; bytes that are not UTF-8
/// become U+FFFD (JSON holds Unicode text; -0 gives names byte for byte).
std::string jsonString(std::string_view text) {
    const std::string valid = ValidUtf8(text);
    std::string out = "\"";
    for (const char c : valid) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonLine(const ResultStore& t, int row) {
    const TDateTime date = t.Date(row).value_or(0);
    const DateParts d = DecodeDate(date);
    const TimeParts tm = DecodeTime(t.Time(row).value_or(0));
    char modified[32] = "";
    if (date != 0)
        std::snprintf(modified, sizeof modified, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month,
                      d.day, tm.hour, tm.minute, tm.second);
    const std::string size = t.Text(row, ResultColumn::Size);
    // An entry of an archive says where it lies: the archive, and per level the entry's stored
    // name and position, which tell apart entries whose shown names are alike.
    std::string entry;
    if (t.IsEntry(row)) {
        const ItemLocation location = t.Location(row);
        entry = ",\"archive\":" + jsonString(location.file) + ",\"entry\":[";
        for (std::size_t level = 0; level < location.entries.size(); ++level)
            entry += std::string(level ? "," : "") + "{\"name\":" +
                     jsonString(location.entries[level].stored) +
                     ",\"position\":" + std::to_string(location.entries[level].position) + "}";
        entry += "]";
    }
    return "{\"type\":\"file\",\"path\":" + jsonString(t.Filename(row)) + entry +
           ",\"size\":" + (size.empty() ? "0" : size) + ",\"modified\":" + jsonString(modified) +
           ",\"attributes\":" + jsonString(t.Attr(row)) +
           ",\"relevancy\":" + jsonString(t.Relevancy(row)) + "}";
}

/// The "problem" of a JSON target record: what kept the target from being searched to its end.
const char* problemWord(TargetProblem problem) {
    switch (problem) {
    case TargetProblem::None: return "none";
    case TargetProblem::Unreachable: return "unreachable";
    case TargetProblem::LogonRefused: return "logon-refused";
    case TargetProblem::AccessDenied: return "access-denied";
    case TargetProblem::NotFound: return "not-found";
    case TargetProblem::LostDuringWalk: return "lost-during-walk";
    case TargetProblem::StoppedByUser: return "stopped";
    case TargetProblem::Failed: return "failed";
    }
    return "failed";
}

/// Prints rows as the run finds them, one JSON object per ended target with -o json, and the
/// progress on a terminal: what the targets queued, how many of them ended and the files found.
class CliSink : public TableSink {
public:
    CliSink(ResultStore& table, const Options& options)
        : TableSink(table), options_(options),
          progress_(!options.quiet && ::isatty(STDERR_FILENO) == 1) {}

    /// The targets' names are wanted for the JSON records and the closing lines.
    bool WantsProgress() const override { return true; }
    void TargetsQueued(int count, bool discovered) override {
        queuedText_ = TargetsQueuedText(count, discovered);
        queued_ = count;
        showProgress();
    }
    void ActiveWorkers(int) override { showProgress(); }
    void TargetStarted(int target, TargetKind kind, const std::string& name) override {
        if (target < 0)
            return;
        if (target >= static_cast<int>(targets_.size()))
            targets_.resize(static_cast<std::size_t>(target) + 1);
        targets_[static_cast<std::size_t>(target)].name = name;
        targets_[static_cast<std::size_t>(target)].kind = kind;
    }
    void TargetProgress(int target, TargetStage stage, const std::string& where) override {
        if (stage == TargetStage::Named && target >= 0 &&
            target < static_cast<int>(targets_.size()))
            targets_[static_cast<std::size_t>(target)].name = where;
    }
    SinkAnswer RowsFound(int target, std::span<const ResultRow> rows) override {
        const int first = Table().Count();
        (void)TableSink::RowsFound(target, rows);
        print(first, Table().Count() - first);
        return SinkAnswer::Continue();
    }
    void FileNotSearched(int, const std::string& path, const std::string& why) override {
        if (options_.output != OutputFormat::Json || options_.count)
            return;
        clearProgress();
        std::cout << "{\"type\":\"not-searched\",\"path\":" << jsonString(path)
                  << ",\"reason\":" << jsonString(why) << "}\n";
        std::cout.flush();
    }
    void TargetEnded(int target, const TargetEnd& end) override {
        if (target < 0 || target >= static_cast<int>(targets_.size()))
            return;
        Target& t = targets_[static_cast<std::size_t>(target)];
        t.ended = true;
        t.end = end;
        if (t.kind == TargetKind::Folder)
            ++ended_;
        if (options_.output == OutputFormat::Json && !options_.count) {
            clearProgress();
            std::cout << "{\"type\":\"target\",\"target\":" << jsonString(t.name)
                      << ",\"complete\":" << (end.message.empty() ? "true" : "false")
                      << (end.message.empty()
                              ? std::string()
                              : std::string(",\"problem\":\"") + problemWord(end.problem) +
                                    "\",\"error\":" + jsonString(end.message))
                      << (end.notSearched > 0
                              ? ",\"notSearched\":" + std::to_string(end.notSearched)
                              : std::string())
                      << "}\n";
            std::cout.flush();
        }
        showProgress();
    }
    /// Ends the progress line and tells on standard error which targets ended early and why.
    void Done() {
        clearProgress();
        for (const auto& t : targets_)
            if (t.ended && !t.end.message.empty())
                std::cerr << "ferrisk-cli: " << t.name << ": " << TargetEndText(t.end) << "\n";
    }

private:
    /// Prints `count` rows of the table from `firstRow`.
    void print(int firstRow, int count) {
        found_ += count;
        if (options_.count || options_.output == OutputFormat::Csv)
            return;
        clearProgress();
        // A name may hold a line feed or a terminal's escape sequence: in lines they are shown
        // as \xHH, so that one file is one line and nothing is sent to the terminal; --print0
        // prints names as they are, each record ended by a NUL.
        const char end = options_.print0 ? '\0' : '\n';
        const ResultStore& table = Table();
        for (int r = firstRow; r < firstRow + count; ++r) {
            if (options_.output == OutputFormat::Json) {
                std::cout << jsonLine(table, r) << '\n';
                continue;
            }
            const std::string line = options_.output == OutputFormat::Path
                                         ? ResultPathText(table.Location(r), !options_.print0)
                                         : tsvLine(table, r, !options_.print0);
            std::cout << line << end;
        }
        std::cout.flush();
        showProgress();
    }
    void showProgress() {
        if (!progress_)
            return;
        std::fprintf(stderr, "\r\033[K%s %d/%d targets, %d files", queuedText_.c_str(), ended_,
                     queued_, found_);
        shown_ = true;
    }
    void clearProgress() {
        if (progress_ && shown_)
            std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

    const Options& options_;
    bool progress_;
    bool shown_ = false;
    struct Target {
        std::string name;
        TargetKind kind = TargetKind::Folder;
        bool ended = false;
        TargetEnd end;
    };
    std::vector<Target> targets_;
    std::string queuedText_;
    int queued_ = 0;
    int ended_ = 0;
    int found_ = 0;
};

/// What follows the rows: the count or the CSV table, the export; the exit code.
int printTotals(const Options& options, ResultStore& results) {
    if (options.count)
        std::cout << results.Count() << '\n';
    else if (options.output == OutputFormat::Csv)
        (void)results.WriteCsv([](std::string_view piece) {
            std::cout.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            return Status::Ok();
        });
    std::cout.flush();
    if (Status s = ExportResults(results, options.exportFile); !s)
        return Fail(s.message());
    return results.Count() > 0 ? kExitFound : kExitNothing;
}

/// --index: the answer from the file index, printed as a walk's; TARGETs limit it to their
/// folders.
int searchTheIndex(const Options& options, ShareTargets& shares, TConfig& config,
                   const SearchRequest& request) {
    std::vector<std::string> within;
    for (const auto& target : options.targets) {
        if (IsShareTarget(target)) {
            within.push_back(shares.Unc(target) + "\\");
        } else if (IsFtpTarget(target)) {
            std::string root = WithoutCredentials(target);
            within.push_back(root.ends_with("/") ? root : root + "/");
        } else {
            std::error_code ec;
            std::string path = std::filesystem::absolute(target, ec).lexically_normal().string();
            within.push_back(path.ends_with("/") ? path : path + "/");
        }
    }
    std::unique_ptr<IndexStore> store;
    const TConfig* named = options.config.empty() ? nullptr : &config;
    if (Status s = OpenIndex(ChosenIndexServer(options.indexServer, named), store); !s)
        return Fail(s.message());
    ResultStore results;
    CliSink sink(results, options);
    IndexAnswerRequest answer = IndexAnswerRequestFor(request, config);
    // --local adds the local drives to the TARGETs as a walk does, and alone (without a
    // configuration) asks for the local files only.
    if (options.local && (!options.targets.empty() || options.config.empty()))
        within.push_back("/");
    if (options.config.empty()) {
        // No configuration named: the whole index, as far as the TARGETs and --local say.
        answer.only.clear();
        answer.excluding.clear();
        answer.localDrives = true;
        answer.ftpServers.reset();
    } else if (options.local) {
        answer.localDrives = true;
    }
    answer.within = std::move(within);
    // A search text is tested on indexed files of shares and FTP servers too, read as a walk
    // reads them (stored log-ons), without walking their folders.
    answer.openRemote = MakeRemoteFileOpener(MakeRunServices().shareClient);
    IndexAnswerSummary summary;
    std::signal(SIGINT, onIndexInterrupt);
    std::signal(SIGTERM, onIndexInterrupt);
    const Status answered = AnswerFromIndex(*store, answer, sink, summary, &indexCancel);
    sink.Done();
    if (!answered)
        return Fail(answered.message());
    if (summary.contentUnreadable > 0)
        std::cerr << "ferrisk-cli: " << summary.contentUnreadable
                  << " indexed files could not be read for the text now and were left out\n";
    if (indexCancel.IsCancelled())
        std::cerr << "ferrisk-cli: " << kStoppedByUserText << "\n";
    if (summary.oldestSeen > 0 && !options.quiet)
        std::cerr << "ferrisk-cli: answered from the file index; the oldest answer was seen "
                  << AgeText(summary.oldestSeen, NowSeconds()) << " ago\n";
    return printTotals(options, results);
}

} // namespace

int RunSearch(int argc, char** argv) {
    std::string error;
    const auto parsed = ParseOptions(argc, argv, error);
    if (!parsed)
        return Fail(error + " (see --help)");
    const Options& options = *parsed;
    if (options.help) {
        std::cout << UsageText();
        return kExitFound;
    }
    if (options.version) {
        std::cout << "ferrisk-cli " FERRISK_VERSION "\n";
        return kExitFound;
    }

    UseDataRoot(options.dataRoot);
    const LogSession logSession(options.log, argc, argv);
    if (!logSession.Problem().empty())
        return Fail(logSession.Problem());

    TConfig config(ConfigRole::ReadOnly);
    for (const std::string* problem : {&config.LoadProblem(), &config.Filters.LoadProblem(),
                                       &config.Passwords.LoadProblem()})
        if (!problem->empty())
            std::cerr << "ferrisk-cli: " << *problem << "\n";
    if (!options.config.empty()) {
        const auto id = config.FindIdByName(options.config);
        if (id == -1 || !config.LoadById(id))
            return Fail("no stored configuration is named '" + options.config + "'");
        if (TLogFile* log = ActivityLog())
            log->Write(ConfigurationLoadedMessage(options.config));
    }
    if (!options.filter.empty()) {
        int found = -1;
        for (int n = 1; n <= config.Filters.Count(); ++n)
            if (const auto d = config.Filters.Describe(n); d && d->name == options.filter) {
                found = d->id;
                break;
            }
        if (found == -1)
            return Fail("no stored filter is named '" + options.filter + "'");
        config.ACTIVEFILTERID = found;
        if (!config.LoadActiveFilter())
            return Fail("the filter '" + options.filter + "' could not be loaded");
    }
    if (options.threads)
        config.THREADSCOUNT = *options.threads;
    if (options.minSimilarity)
        config.MINSIMILARITY = *options.minSimilarity;
    if (options.noDocuments)
        config.SEARCHDOCUMENTS = false;

    if (Status s = CheckExportPath(options.exportFile); !s)
        return Fail(s.message());
    ShareTargets shares; // share targets, --user, --smb-port, --discover, --list-shares
    if (Status s = shares.Take(options); !s)
        return Fail(s.message());
    if (shares.IsCommand()) {
        std::signal(SIGINT, onInterrupt);
        return shares.RunCommand(interrupted);
    }
    FtpTargets ftp; // --ftp IDs and ftp:// targets
    if (Status s = ftp.Take(options); !s)
        return Fail(s.message());
    EventLoopDispatcher dispatcher;
    TThreadManager manager(dispatcher, shares.Services(ftp.Services()));
    SearchRequest request;
    if (Status s = MakeSearchRequest({options.mask, !options.exclusiveMasks, options.text,
                                      !options.exclusiveText, options.fuzzy},
                                     request);
        !s)
        return Fail(s.message());
    request.runLabel = "CLI";
    // A list of paths or a count shows no size, time or attributes, so files need not be
    // examined for them (the log and an export do show them).
    request.rowDetails = !((options.output == OutputFormat::Path || options.count) &&
                           options.exportFile.empty() && !options.log);

    if (options.fromIndex)
        return searchTheIndex(options, shares, config, request);
    if (!options.targets.empty()) {
        request.onlySelected = true;
        for (const auto& target : options.targets) {
            if (IsFtpTarget(target))
                continue; // searched by the FTP worker (FtpTargets)
            if (IsShareTarget(target)) {
                request.selectedResources.push_back(shares.Unc(target));
                continue;
            }
            if (IsShareTarget(target) || IsFtpTarget(target))
                return Fail("'" + target + "': share and FTP targets are not supported yet");
            std::error_code ec;
            const auto path = std::filesystem::absolute(target, ec).lexically_normal();
            if (ec || !std::filesystem::is_directory(path, ec))
                return Fail("'" + target + "' is not a folder");
            std::string text = path.string();
            if (text.size() > 1 && text.back() == '/')
                text.pop_back();
            request.selectedResources.push_back(text);
        }
        if (options.local)
            for (const auto& root : LocalDrives())
                request.selectedResources.push_back(root);
    } else if (options.local) {
        if (options.config.empty()) {
            config.SEARCHOPTION = 1;
            config.ListComputers.clear();
        }
        config.SEARCHONLOCAL = true;
    } else if (options.config.empty() && !ftp.Any()) {
        return Fail("no target given: name a folder, --local or --config (see --help)");
    }
    if (Status s = ftp.Apply(request, config, options); !s)
        return Fail(s.message());

    ResultStore results;
    CliSink sink(results, options);

    bool finished = false;
    std::string sizeText;
    manager.OnFinished = [&](TThreadManager&, const std::string& size) {
        finished = true;
        sizeText = size;
    };
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    // The file index keeps every folder the run reads, beside the output: asked for with
    // --update-index, and by default for a run of a stored configuration, as the window's
    // searches and scheduled tasks keep theirs.
    const TConfig* named = options.config.empty() ? nullptr : &config;
    IndexChoice index{options.updateIndex.value_or(!options.config.empty()),
                      ChosenIndexServer(options.indexServer, named)};
    RunStart start;
    start.logLine = InteractiveSearchStartMessage(request.runLabel, request.maskText,
                                                  request.masksInclusive, request.searchText,
                                                  request.textInclusive, request.fuzzy);
    start.indexNotOpened = [](const Status& s) {
        std::cerr << "ferrisk-cli: " << s.message() << "; searching without it\n";
    };
    RunIndexFeed feed;
    StartRun(manager, MakeRunPlan(&config, std::move(request), std::move(index)), sink, start,
             feed);
    bool stopped = false;
    dispatcher.WaitUntil([&] {
        if (interrupted && !stopped) {
            stopped = true;
            if (TLogFile* log = ActivityLog())
                log->Write(ManualStopMessage(manager.RunLabel()));
            manager.Stop();
        }
        return finished;
    });
    sink.Done();
    if (const Status written = feed.Written(); !written)
        std::cerr << "ferrisk-cli: the file index was not updated: " << written.message() << "\n";
    if (const std::string outcome = manager.Outcome().Text(); !outcome.empty())
        std::cerr << "ferrisk-cli: " << outcome << "\n";
    if (TLogFile* log = ActivityLog())
        log->Write(InteractiveSearchEndMessage(manager.RunLabel(), results.Count(), sizeText));

    const int printed = printTotals(options, results);
    // A target that failed, refused us or was read in part, and an index the run was to feed
    // but could not, make the run's result incomplete: scripts must not read "nothing found"
    // or "found" as the whole answer.
    if (manager.Outcome().AnyFailed() || !feed.Opened() || !feed.Written())
        return kExitError;
    return printed;
}

} // namespace ferrisk::cli
