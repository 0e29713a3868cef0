// ferrisk-cli: searches and catalogue work from the command line, with the same libraries as the
// desktop application.
#include "catalogues/atomic_file.h"
#include "catalogues/search_ftp.h"
#include "cli/catalogue_commands.h"
#include "cli/commands.h"
#include "cli/index_commands.h"
#include "cli/task_commands.h"

#include <cstring>
#include <iostream>

namespace ferrisk::cli {

int Fail(const std::string& message) {
    std::cerr << "ferrisk-cli: " << message << "\n";
    return kExitError;
}

bool IsShareTarget(std::string_view target) {
    return target.starts_with("\\\\") || target.starts_with("//") || target.starts_with("smb://");
}

bool IsFtpTarget(std::string_view target) { return ProtocolOfAddress(target).has_value(); }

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
    {nullptr, nullptr, nullptr},
};

} // namespace
} // namespace ferrisk::cli

int main(int argc, char** argv) {
    using namespace ferrisk::cli;
    // A file that grows beyond the file size limit fails to be written like one on a full
    // disk; the signal would end the run and lose everything not yet saved.
    ferrisk::IgnoreFileSizeSignal();
    if (argc > 1) {
        for (const Command& command : kCommands)
            if (command.name && std::strcmp(argv[1], command.name) == 0)
                return command.run(argc - 1, argv + 1);
    }
    return RunSearch(argc, argv);
}
