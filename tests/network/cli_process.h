// Runs ferrisk-cli (built beside the test executable) as a process, for the tests of its network
// commands. Header-only.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace ferrisk::test {

/// ferrisk-cli's standard output (and its standard error after it, when `withErrors`, as a
/// terminal shows both) and exit code.
inline std::pair<std::string, int> RunCli(const std::string& arguments, bool withErrors = false) {
    const auto self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = (self.parent_path() / "ferrisk-cli").string() + " " + arguments +
                                (withErrors ? " 2>&1" : "");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    std::size_t n;
    while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = pipe ? ::pclose(pipe) : -1;
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

/// The lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

} // namespace ferrisk::test
