// The safe file name of a task's results file.
#include "scheduling/task_results_file.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/data_folder.h"

#include <array>
#include <cstdio>

namespace ferrisk {
namespace {

bool forbiddenByte(unsigned char c) {
    if (c < 0x20 || c == 0x7F)
        return true;
    switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case '%': // the escape character itself, so that the mapping can be undone
        return true;
    default:
        return false;
    }
}

std::string escaped(unsigned char c) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    return buf;
}

// Windows reserves these names for devices, with any extension ("CON.csv", "con.old.csv"), so
// the part before the first dot is tested.
bool windowsDeviceName(std::string_view name) {
    name = name.substr(0, name.find('.'));
    static const std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    const std::string upper = FoldAsciiLetters(name);
    for (const auto device : plain)
        if (upper == device)
            return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

} // namespace

std::string SafeTaskFileName(std::string_view taskName) {
    // Trailing dots and blanks are escaped as well as a leading dot; find where they begin.
    std::size_t keepEnd = taskName.size();
    while (keepEnd > 0 && (taskName[keepEnd - 1] == '.' || taskName[keepEnd - 1] == ' '))
        --keepEnd;
    const std::size_t deviceLast = windowsDeviceName(taskName)
                                       ? taskName.substr(0, taskName.find('.')).size() - 1
                                       : std::string_view::npos;

    std::string out;
    out.reserve(taskName.size());
    for (std::size_t i = 0; i < taskName.size(); ++i) {
        const auto c = static_cast<unsigned char>(taskName[i]);
        const bool escape =
            forbiddenByte(c) || i >= keepEnd || (i == 0 && c == '.') || i == deviceLast;
        if (escape)
            out += escaped(c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

std::string TaskResultsFileName(std::string_view taskName) {
    return SafeTaskFileName(taskName) + ".csv";
}

std::string TaskResultsFilePath(std::string_view taskName) {
    return DatabasePath() + "/" + TaskResultsFileName(taskName);
}

} // namespace ferrisk
