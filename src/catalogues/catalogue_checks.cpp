// The catalogue dialogs' checks on OK.
#include "catalogues/catalogue_checks.h"

#include "catalogues/catalogue_table_setup.h"

#include <algorithm>

namespace ferrisk {
namespace {

std::optional<InputProblem> warning(const char* text) {
    return InputProblem{text, "Warning"};
}

bool listedNoCase(std::string_view name, const std::vector<std::string>& listed) {
    const std::string folded = FoldAsciiLetters(name);
    return std::any_of(listed.begin(), listed.end(),
                       [&](const std::string& entry) { return FoldAsciiLetters(entry) == folded; });
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

} // namespace

std::optional<InputProblem> NumberSettingProblem(const NumberSetting& setting,
                                                 std::optional<long long> value) {
    if (value && *value >= setting.minimum && *value <= setting.maximum)
        return std::nullopt;
    return InputProblem{std::string(setting.caption) + " must be a number from " +
                            std::to_string(setting.minimum) + " to " +
                            std::to_string(setting.maximum) + "!",
                        "Warning"};
}

std::optional<InputProblem> ConfigurationNameProblem(std::string_view name) {
    if (name.empty())
        return warning("Input configuration name!");
    return std::nullopt;
}

std::optional<InputProblem> ResourceListedProblem(std::string_view resource,
                                                  const std::vector<std::string>& listed) {
    if (std::find(listed.begin(), listed.end(), resource) != listed.end())
        return warning("The name of a computer already is in the list!");
    return std::nullopt;
}

std::optional<InputProblem> FilterNameProblem(std::string_view name,
                                              const std::vector<std::string>& listed) {
    if (blank(name))
        return warning("Please input filter name!");
    if (listedNoCase(name, listed))
        return warning("The name of the filter already is in the list!");
    return std::nullopt;
}

std::string AccountResourceName(std::string_view name) {
    if (name.empty())
        return {};
    std::string text(name);
    // The address forms of a share are stored as the targets they stand for.
    for (std::string_view scheme : {std::string_view("smb://"), std::string_view("//")}) {
        if (text.starts_with(scheme)) {
            text.erase(0, scheme.size());
            while (text.ends_with('/'))
                text.pop_back();
            std::replace(text.begin(), text.end(), '/', '\\');
            return "\\\\" + text;
        }
    }
    if (text.find("\\\\") != std::string::npos)
        return text;
    // "PC3\docs" holds a backslash but names no computer; without its two backslashes it would
    // never equal the target "\\PC3\docs".
    text.erase(0, text.find_first_not_of('\\'));
    return "\\\\" + text;
}

std::optional<InputProblem> AccountProblem(const AccountInput& input,
                                           const std::vector<std::string>& listedResources,
                                           bool adding) {
    if (input.resource.empty())
        return warning("You haven't entered a Resource name. Try again.");
    if (adding && listedNoCase(AccountResourceName(input.resource), listedResources))
        return warning("The name of a computer already is in the list!");
    if (input.user.empty())
        return warning("You haven't entered a User name. Try again.");
    if (input.password.empty() || input.password != input.confirmation)
        return warning("You have entered different passwords. Try again.");
    return std::nullopt;
}

std::string FtpHostWithoutScheme(std::string_view host) {
    std::string text(host);
    if (const auto at = text.find("ftp://"); at != std::string::npos)
        text.erase(at, 6);
    return text;
}

std::optional<InputProblem>
FtpServerProblem(std::string_view host, const std::vector<std::string>& listedHosts, bool adding) {
    // "ftp://" alone names no host either.
    if (blank(FtpHostWithoutScheme(host)))
        return warning("Input ftp host name! Try again.");
    if (adding && listedNoCase(FtpHostWithoutScheme(host), listedHosts))
        return warning("The ftp host already is in the list. Try again.");
    return std::nullopt;
}

} // namespace ferrisk
