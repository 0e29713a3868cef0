// Shared helpers of ferrisk-cli's commands.
#include "cli/command_support.h"

#include "catalogues/data_folder.h"
#include "catalogues/search_ftp.h"
#include "engine/run/activity_log.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace ferrisk::cli {

// A std::atomic, so the store from the signal handler and reads on other code paths do not race,
// as they would with a plain bool.
std::atomic<bool> Interrupted{false};

int Fail(const std::string& message) {
    std::cerr << "ferrisk-cli: " << message << "\n";
    return kExitError;
}

bool IsShareTarget(std::string_view target) {
    return target.starts_with("\\\\") || target.starts_with("//") || target.starts_with("smb://");
}

// Any address for which ProtocolOfAddress yields a protocol counts as an FTP target.
bool IsFtpTarget(std::string_view target) { return ProtocolOfAddress(target).has_value(); }

namespace {

// C linkage ignores namespaces: the name must differ from every other handler of the program.
extern "C" void ferriskCliCommandInterrupted(int) {
    // The handler only stores to the atomic, which is about all a signal handler may do.
    Interrupted = true;
}

// Strips any run of trailing '\r' and '\n'. For example, "pw\r\n" becomes "pw" and "a\n\n" becomes
// "a".
std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Asks for a line on the terminal without showing what is typed.
bool askHidden(const char* prompt, std::string& out) {
    // The prompt goes to standard error so that standard output carries only the command's
    // results. It is flushed because it has no line end.
    std::cerr << prompt << std::flush;
    termios old{};
    // tcgetattr fails when standard input is not a terminal; echo is then left untouched and the
    // line is read as it comes.
    const bool terminal = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (terminal) {
        termios quiet = old;
        // Only ECHO is cleared; canonical mode stays on, so getline still receives one edited
        // line.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    const bool read = static_cast<bool>(std::getline(std::cin, out));
    // The old mode is restored even when getline failed (end of input). TCSAFLUSH also discards
    // input not yet read.
    if (terminal)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // Prints the line feed that the unechoed Enter did not show.
    std::cerr << "\n";
    // getline has already removed '\n'; this drops a '\r' that may remain.
    out = withoutLineEnd(out);
    return read;
}

} // namespace

bool ParsedArgs::Has(std::string_view name) const {
    for (const auto& [option, value] : options_)
        if (option == name)
            return true;
    return false;
}

// The last use wins: "--name a --name b" gives "b".
std::optional<std::string> ParsedArgs::Value(std::string_view name) const {
    std::optional<std::string> found;
    for (const auto& [option, value] : options_)
        if (option == name)
            found = value;
    return found;
}

std::vector<std::string> ParsedArgs::Values(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [option, value] : options_)
        if (option == name)
            values.push_back(value);
    return values;
}

// Only "--" long options and "-q" are options here. Any other argument, such as "-x" or "file", is
// an operand. A command's own definitions are searched first, and the last matching one wins;
// kGlobalOptions is consulted only when none matched.
std::optional<ParsedArgs> ParseArgs(int argc, char** argv, int first,
                                    std::span<const OptionDef> knownOptions, std::string& error) {
    ParsedArgs args;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "-q") {
            args.Add("quiet", "");
            continue;
        }
        if (optionsEnded || !arg.starts_with("--") || arg == "-") {
            args.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Splits at the first '=', so "--a=b=c" gives name "a" and value "b=c", and "--data-root="
        // gives an empty value.
        const std::string_view body = arg.substr(2);
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        const OptionDef* definition = nullptr;
        for (const auto& candidate : knownOptions)
            if (candidate.name == name)
                definition = &candidate;
        for (const auto& candidate : kGlobalOptions)
            if (!definition && candidate.name == name)
                definition = &candidate;
        if (!definition) {
            error = "unknown option --" + std::string(name);
            return std::nullopt;
        }
        // A flag refuses an attached value, so "--log=yes" is an error.
        if (!definition->takesValue) {
            if (eq != std::string_view::npos) {
                error = "--" + std::string(name) + " takes no value";
                return std::nullopt;
            }
            args.Add(std::string(name), "");
            continue;
        }
        // A value-taking option without '=' consumes the next argument whatever it looks like,
        // even "--log".
        if (eq != std::string_view::npos) {
            args.Add(std::string(name), std::string(body.substr(eq + 1)));
        } else if (i + 1 < argc) {
            args.Add(std::string(name), argv[++i]);
        } else {
            error = "--" + std::string(name) + " needs a value";
            return std::nullopt;
        }
    }
    return args;
}

// Mirrors ParseArgs for the global options. For example, "--data-root /x" gives 2,
// "--data-root=/x" gives 1, "--log" or "-q" gives 1, and "--log=1" or a trailing "--data-root"
// gives 0.
int GlobalOptionLength(int argc, char** argv, int i) {
    const std::string_view arg = argv[i];
    if (arg == "-q")
        return 1;
    if (!arg.starts_with("--"))
        return 0;
    const std::string_view body = arg.substr(2);
    const std::size_t eq = body.find('=');
    for (const auto& option : kGlobalOptions) {
        if (body.substr(0, eq) != option.name)
            continue;
        if (eq != std::string_view::npos)
            return option.takesValue ? 1 : 0;
        if (!option.takesValue)
            return 1;
        return i + 1 < argc ? 2 : 0;
    }
    return 0;
}

// The root is made absolute so the environment variable keeps pointing to the same place after a
// change of working folder. The variable is overwritten (third argument 1). The folder is ensured
// even when `root` is empty.
void UseDataRoot(const std::string& root) {
    if (!root.empty()) {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(root, ec);
        ::setenv("XDG_DATA_HOME", absolute.c_str(), 1);
    }
    DataFolder::Ensure();
}

void PrepareDataFolder(const ParsedArgs& args) {
    UseDataRoot(args.Value("data-root").value_or(""));
}

// LoggingEnabled is set before the start is attempted, so it stays set even when StartActivityLog
// fails. The command line is joined with single spaces and no quoting: {"ferrisk-cli","--log","x"}
// gives "ferrisk-cli --log x".
LogSession::LogSession(bool enabled, int argc, char** argv) {
    if (!enabled)
        return;
    LoggingEnabled = true;
    if (Status s = StartActivityLog(DataFolderPath() + "/ferrisk.log"); !s) {
        problem_ = s.message();
        return;
    }
    std::string commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine += (i ? " " : "") + std::string(argv[i]);
    ActivityLog()->Write(ProgramStartMessage());
    ActivityLog()->Write(StartedWithParametersMessage(commandLine));
}

// Tests for a running log rather than `enabled`, so a session that was disabled or failed to start
// writes nothing.
LogSession::~LogSession() {
    if (TLogFile* log = ActivityLog()) {
        log->Write(ProgramStopMessage());
        StopActivityLog();
    }
}

void InstallInterruptHandlers() {
    std::signal(SIGINT, ferriskCliCommandInterrupted);
    std::signal(SIGTERM, ferriskCliCommandInterrupted);
}

// O_CLOEXEC keeps the descriptor from passing to child processes. Standard input is never closed;
// only a descriptor opened here is.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read the password file '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    // When fstat fails, the folder and mode checks are skipped and the read is attempted anyway.
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (!standardInput)
                ::close(fd);
            error = "the password file '" + path + "' is a folder";
            return std::nullopt;
        }
        // As ssh does with key files: a password that others can read is no secret, and one
        // that others can write is not the user's. Pipes and terminals have no such modes.
        if (!standardInput && S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            std::cerr << "ferrisk-cli: warning: other users can read or write the password file '"
                      << path << "' (mode " << mode << "); make it private with: chmod 600 '"
                      << path << "'\n";
        }
    }
    // Only the first line is the password: read byte blocks until its end, and no further than
    // a bound, so that /dev/zero or an endless pipe cannot hold the program.
    std::string line;
    bool ended = false;
    char buffer[512];
    // The bound is checked once per 512-byte block, so the line can grow past the limit before the
    // loop stops. Trace a 5000-byte line: after 8 blocks it holds 4096 bytes and the loop
    // continues; the 9th block makes it 4608, and the loop ends with `ended` false.
    while (!ended && line.size() <= kMaxPasswordBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal before any data arrived is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read the password file '" + path + "': " + std::strerror(errno);
            break;
        }
        // End of file also ends the line, so a file without a line feed yields its whole content,
        // and an empty file yields an empty password.
        if (n == 0) {
            ended = true;
            break;
        }
        const std::string_view got(buffer, static_cast<std::size_t>(n));
        const std::size_t end = got.find('\n');
        // Bytes after the first line feed in the same block are discarded, and no further block is
        // read.
        line.append(got.substr(0, end));
        ended = end != std::string_view::npos;
    }
    if (!standardInput)
        ::close(fd);
    // This test reads `error` as the loop left it, so callers hand in an empty string.
    if (!error.empty())
        return std::nullopt;
    // A first line of exactly 4096 bytes is accepted; 4097 bytes is refused.
    if (!ended || line.size() > kMaxPasswordBytes) {
        error = "the first line of the password file '" + path + "' is longer than " +
                std::to_string(kMaxPasswordBytes) + " bytes";
        return std::nullopt;
    }
    // Only one '\r' is removed, the one a CRLF line end leaves.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.find('\0') != std::string::npos) {
        error = "the password file '" + path + "' holds a NUL byte in its first line";
        return std::nullopt;
    }
    return line;
}

// Precedence: a named file first, then a prompt when standard input is a terminal, else standard
// input read as a file. So "-" on a terminal prompts. The two entries are not compared here.
bool ReadSecret(const std::string& source, bool confirm, std::string& password,
                std::string& confirmation, std::string& error) {
    if (!source.empty() && source != "-") {
        const auto line = ReadPasswordFile(source, error);
        if (!line)
            return false;
        password = confirmation = *line;
        return true;
    }
    if (::isatty(STDIN_FILENO) == 1) {
        if (!askHidden("Password: ", password) ||
            (confirm && !askHidden("Confirm password: ", confirmation))) {
            error = "no password was given";
            return false;
        }
        if (!confirm)
            confirmation = password;
        return true;
    }
    const auto line = ReadPasswordFile("-", error);
    if (!line)
        return false;
    password = confirmation = *line;
    return true;
}

int Refuse(const InputProblem& problem) {
    return Fail(problem.text);
}

// Accepts the same whole-text form as parseInt, in long long. An optional leading '-' is allowed
// when `low` permits it; "+5" and " 5" are refused.
bool ParseNumber(std::string_view text, long long low, long long high, long long& out) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size() && out >= low &&
           out <= high;
}

// Usage goes to standard output with the success code, since it was asked for and is not an error.
int PrintUsage(std::string_view text) {
    std::cout << text;
    return kExitFound;
}

} // namespace ferrisk::cli
