// The checks and questions of the task dialogs, as plain functions and texts: the schedule
// dialog's OK and the tasks window's removal. ferrisk-cli's task commands use the same ones.
#pragma once

#include "catalogues/input_problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

class TConfig;

/// Longest task name, in characters (the width of the Name column).
inline constexpr int kTaskNameChars = 50;
/// Longest file mask text and search text, in characters (their columns' width).
inline constexpr int kTaskWildCardChars = 100;
inline constexpr int kTaskSearchStringChars = 100;

/// The question when a task is given no configuration (caption "Configuration is not
/// specified"); "Yes" stores ConfigId -1, which runs with the first stored configuration.
inline constexpr char kNoConfigurationQuestion[] =
    "Selected schedule does not have specified configuration!\r\nUse default configuration?";
/// The question before a task is removed (caption "Confirmation of schedule removing").
inline constexpr char kConfirmRemovalQuestion[] =
    "After removing selected schedule all dependant data will be deleted!\r\nAre you sure you "
    "want to remove selected schedule?";

/// The schedule dialog's name check: "Input task name!" (caption "Task name is not specified")
/// for an empty or blank name; when adding, "The name of the task already is in the list!"
/// ("Warning") when a task has the name, compared without the case of a to z. A name that only
/// begins like another is accepted, and so is any name when editing.
std::optional<InputProblem> TaskNameProblem(std::string_view name,
                                            const std::vector<std::string>& taskNames, bool adding);

/// A task text longer than its column, which storing would cut ("The task name is longer than
/// 50 characters!"); `what` names the field ("task name", "file mask", "search text").
std::optional<InputProblem> TaskTextTooLong(std::string_view text, int maxChars,
                                            std::string_view what);

/// What a run with `config` searches, in words that follow "searches": "the whole network",
/// "only " and its listed resources, "the whole network except " and them, or "nothing: its
/// list is empty"; then the local drives and the FTP servers when it searches them too.
std::string TaskTargetsText(const TConfig& config);

} // namespace ferrisk
