// The commands of ferrisk-cli: the search (the default command), fetch, and the table main
// dispatches named commands by. What the commands share is in command_support.h.
#pragma once

namespace ferrisk::cli {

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
