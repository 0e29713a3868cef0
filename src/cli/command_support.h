// What the commands of ferrisk-cli share: exit codes and error output, target kinds, their option
// parser, the options of every command (data folder, activity log, quiet), interruption by a
// signal and reading secrets.
#pragma once

#include "catalogues/input_problem.h"

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrisk::cli {

constexpr int kExitFound = 0;   ///< the command did its work (a search found files)
constexpr int kExitNothing = 1; ///< a search found nothing
constexpr int kExitError = 2;   ///< bad options, missing targets, failures

/// Prints "ferrisk-cli: <message>" on standard error and returns kExitError.
int Fail(const std::string& message);

/// True for "\\HOST...", "//HOST..." and "smb://HOST..." targets.
bool IsShareTarget(std::string_view target);
/// True for "ftp://..." targets.
bool IsFtpTarget(std::string_view target);

/// One long option of a command: "--name" alone, or "--name VALUE" / "--name=VALUE".
struct OptionDef {
    std::string_view name; ///< without the dashes
    bool takesValue = false;
};

/// A command line cut into options and operands.
class ParsedArgs {
public:
    /// The operands, in order.
    std::vector<std::string> operands;

    bool Has(std::string_view name) const;
    /// The value of the last use of the option; nothing when it was not given.
    std::optional<std::string> Value(std::string_view name) const;
    /// The values of every use of the option, in order.
    std::vector<std::string> Values(std::string_view name) const;
    /// Records one use of an option (the parser's own).
    void Add(std::string name, std::string value) { options_.emplace_back(std::move(name), value); }

private:
    std::vector<std::pair<std::string, std::string>> options_;
};

/// Parses argv[first..argc) against `knownOptions` and kGlobalOptions ("-q" is --quiet); "--"
/// ends the options. On a bad option returns nothing and sets `error`.
std::optional<ParsedArgs> ParseArgs(int argc, char** argv, int first,
                                    std::span<const OptionDef> knownOptions, std::string& error);

/// Options every task and catalogue command takes.
inline constexpr OptionDef kDataRootOption{"data-root", true};
inline constexpr OptionDef kHelpOption{"help", false};

/// The options of every command, the search's included, taken before the command's name as after
/// it: --data-root DIR, --log, -q/--quiet. ParseArgs knows them without being told.
inline constexpr OptionDef kGlobalOptions[] = {kDataRootOption, {"log", false}, {"quiet", false}};

/// The number of arguments that one global option takes at argv[i] (itself and its value): 0 when
/// argv[i] is not one, or when its value is missing.
int GlobalOptionLength(int argc, char** argv, int i);

/// Keeps Ferrisk's data below `root` (the XDG data folder, made absolute) when it is not empty,
/// and creates the data folder.
void UseDataRoot(const std::string& root);

/// UseDataRoot with --data-root (when given).
void PrepareDataFolder(const ParsedArgs& args);

/// Writes the activity log while it lives, when `enabled` (--log): the start lines with the
/// command line on creation, the stop line on destruction.
class LogSession {
public:
    LogSession(bool enabled, int argc, char** argv);
    ~LogSession();
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;
    /// Empty when the log was started (or not asked for); else why it could not be.
    const std::string& Problem() const { return problem_; }

private:
    std::string problem_;
};

/// Set by SIGINT and SIGTERM once InstallInterruptHandlers has run.
extern std::atomic<bool> Interrupted;
void InstallInterruptHandlers();

/// Longest password read from a password file.
constexpr std::size_t kMaxPasswordBytes = 4096;

/// The first line of `path` ("-": standard input) without its line end. Reads at most
/// kMaxPasswordBytes and a line end; fails on a longer first line, a NUL byte or a folder, and
/// warns on standard error when other users may read or write the file.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

/// Reads a password from `source`: a file (its first line), or standard input for "-" or an
/// empty source, both as ReadPasswordFile reads them. On a terminal the password is asked for
/// without echo, and asked again into `confirmation` when `confirm` is set; otherwise
/// `confirmation` is the password itself.
/// Returns false and sets `error` when the source cannot be read.
bool ReadSecret(const std::string& source, bool confirm, std::string& password,
                std::string& confirmation, std::string& error);

/// Prints a refused input as "ferrisk-cli: <text>" and returns the error exit code.
int Refuse(const InputProblem& problem);

/// Reads a whole decimal number in [low, high]; false for anything else.
bool ParseNumber(std::string_view text, long long low, long long high, long long& out);

/// Prints the usage text of a command on standard output and returns 0.
int PrintUsage(std::string_view text);

} // namespace ferrisk::cli
