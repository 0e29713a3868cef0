// The commands of ferrisk-cli and what they share: exit codes, error output, target kinds.
#pragma once

#include <string>
#include <string_view>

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

/// The default command: `ferrisk-cli [OPTIONS] [TARGET...]`.
int RunSearch(int argc, char** argv);
/// `ferrisk-cli fetch URL DIR`: downloads one file of an FTP server into DIR.
int RunFetch(int argc, char** argv);

/// A named command: `ferrisk-cli NAME ...`; argv[0] is the command's name.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary; ///< one line for --help
};

} // namespace ferrisk::cli
