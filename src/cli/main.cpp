// ferrisk-cli: searches and catalogue work from the command line, with the same libraries as the
// desktop application. main only finds the command and hands it its arguments.
#include "catalogues/atomic_file.h"
#include "catalogues/table_problems.h"
#include "cli/catalogue_commands.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "cli/index_commands.h"
#include "cli/task_commands.h"

#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk::cli {
namespace {

// Named commands; anything else is a search.
const Command kCommands[] = {
    {"fetch", RunFetch, "download one file of an FTP server: fetch URL DIR"},
    // Tasks and the scheduler.
    {"tasks", RunTasksCommand, "list the tasks with their next run and periodicity"},
    {"run-task", RunRunTaskCommand, "run one task now and write its results file"},
    {"scheduler", RunSchedulerCommand, "start due tasks once a second, without a desktop"},
    {"task", RunTaskCommand, "add, edit, delete, activate or pause a task"},
    // Catalogues.
    {"config", RunConfigCommand, "list, show, save or set the default search configuration"},
    {"filter", RunFilterCommand, "list, add or delete search filters"},
    {"credential", RunCredentialCommand, "list, add or delete network credentials"},
    {"ftp-server", RunFtpServerCommand, "list, add or delete FTP servers"},
    // The file index.
    {"index", RunIndexCommand, "the file index: stats, prune --older-than DAYS, rebuild, check"},
};

// Prints what the catalogues noted and nobody printed (a stored password the desktop keyring
// could not give, a table file moved aside while a search read it) and gives `status`.
int TellTableProblems(int status) {
    for (const std::string& problem : ferrisk::TakeTableProblems())
        std::cerr << "ferrisk-cli: " << problem << "\n";
    return status;
}

const Command* commandNamed(std::string_view name) {
    for (const Command& command : kCommands)
        if (name == command.name)
            return &command;
    return nullptr;
}

} // namespace
} // namespace ferrisk::cli

int main(int argc, char** argv) {
    using namespace ferrisk::cli;
    // A file that grows beyond the file size limit fails to be written like one on a full
    // disk; the signal would end the run and lose everything not yet saved.
    ferrisk::IgnoreFileSizeSignal();
    // Options of every command may come before the command's name: skip them to find it.
    int at = 1;
    while (at < argc) {
        const int length = GlobalOptionLength(argc, argv, at);
        if (length == 0)
            break;
        at += length;
    }
    const Command* command = at < argc ? commandNamed(argv[at]) : nullptr;
    if (!command)
        return TellTableProblems(RunSearch(argc, argv)); // the search takes its options anywhere
    // The command sees its name first, then its own arguments, then the options given before
    // its name, placed before a "--" that ends its options.
    std::vector<char*> args{argv[at]};
    int rest = at + 1;
    for (; rest < argc && std::string_view(argv[rest]) != "--"; ++rest)
        args.push_back(argv[rest]);
    args.insert(args.end(), argv + 1, argv + at);
    args.insert(args.end(), argv + rest, argv + argc);
    args.push_back(nullptr);
    return TellTableProblems(command->run(argc - 1, args.data()));
}
