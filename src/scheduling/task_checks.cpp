// The task dialogs' checks.
#include "scheduling/task_checks.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/config.h"

#include <algorithm>

namespace ferrisk {
namespace {

// Code points of a UTF-8 text (continuation bytes are not counted).
std::size_t characters(std::string_view text) {
    // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx), so a
    // two-byte letter counts once.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::optional<InputProblem>
TaskNameProblem(std::string_view name, const std::vector<std::string>& taskNames, bool adding) {
    // all_of is true on an empty range, so an empty name is rejected along with one made only of
    // spaces and tabs; other whitespace, such as a line break, does not make a name blank.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }))
        return InputProblem{"Input task name!", "Task name is not specified"};
    if (adding) {
        // Folded once, outside the loop; whole names are compared, so "Backup" clashes with
        // "backup" but not with "Backup 2".
        const std::string folded = FoldAsciiLetters(name);
        for (const auto& existing : taskNames)
            if (FoldAsciiLetters(existing) == folded)
                return InputProblem{"The name of the task already is in the list!", "Warning"};
    }
    return std::nullopt;
}

std::optional<InputProblem> TaskTextTooLong(std::string_view text, int maxChars,
                                            std::string_view what) {
    // Compares characters, not bytes: fifty two-byte letters (100 bytes) still pass a limit of 50.
    if (characters(text) <= static_cast<std::size_t>(maxChars))
        return std::nullopt;
    return InputProblem{"The " + std::string(what) + " is longer than " + std::to_string(maxChars) +
                            " characters!",
                        "Warning"};
}

std::string TaskTargetsText(const TConfig& config) {
    std::string list;
    // Joins the listed resources with ", ", with no separator before the first.
    for (const std::string& item : config.ListComputers)
        list += (list.empty() ? "" : ", ") + item;
    std::string text;
    // Option 1 searches only the list and option 2 everything but the list; any other value
    // searches the whole network and ignores the list.
    switch (config.SEARCHOPTION) {
    case 1:
        text = list.empty() ? "nothing: its list is empty" : "only " + list;
        break;
    case 2:
        text = list.empty() ? "the whole network" : "the whole network except " + list;
        break;
    default:
        text = "the whole network";
        break;
    }
    if (config.SEARCHONLOCAL)
        text += ", and the local drives";
    // The FTP servers are named only when FTP search is on and at least one server is listed.
    if (config.SEARCHONFTP && !config.ListFtp.empty())
        text += ", and " + std::to_string(config.ListFtp.size()) +
                (config.ListFtp.size() == 1 ? " FTP server" : " FTP servers");
    return text;
}

} // namespace ferrisk
