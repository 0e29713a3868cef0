// ferrisk-cli's task commands: listing tasks, running one now, the headless scheduler, and adding,
// editing, deleting, activating and pausing tasks.
#pragma once

namespace ferrisk::cli {

/// `ferrisk-cli tasks`: one line per task (name, status, next run, periodicity).
int RunTasksCommand(int argc, char** argv);
/// `ferrisk-cli run-task NAME`: runs the task now and writes its results file.
int RunRunTaskCommand(int argc, char** argv);
/// `ferrisk-cli scheduler`: the one-second timer without a desktop, until interrupted.
int RunSchedulerCommand(int argc, char** argv);
/// `ferrisk-cli task add|edit|delete|activate|pause NAME ...`.
int RunTaskCommand(int argc, char** argv);

} // namespace ferrisk::cli
