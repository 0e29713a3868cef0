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
    // A row that signs in with the domain ticket needs neither: the ticket names the user, and
    // a password is only what is used when there is no ticket.
    if (input.user.empty() && !input.useTicket)
        return warning("You haven't entered a User name. Try again.");
    if ((input.password.empty() && !input.useTicket) || input.password != input.confirmation)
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

namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char p, char t) { return p == lowerAscii(t); });
}

/// A `password` keyword: at the start, after a blank, or as a URI parameter (after `?` or `&`),
/// followed by `=` with any blanks between.
bool hasPasswordKeyword(std::string_view text) {
    constexpr std::string_view keyword = "password";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' ||
                               text[i - 1] == '\n' || text[i - 1] == '?' || text[i - 1] == '&';
        if (!wordStart || !startsWithNoCase(text.substr(i), keyword))
            continue;
        std::size_t j = i + keyword.size();
        while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
            ++j;
        if (j < text.size() && text[j] == '=')
            return true;
    }
    return false;
}

/// A URI whose user part holds a colon: "postgresql://user:secret@host/db".
bool hasUriPassword(std::string_view text) {
    std::string_view rest;
    for (std::string_view scheme :
         {std::string_view("postgresql://"), std::string_view("postgres://")})
        if (startsWithNoCase(text, scheme))
            rest = text.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    const std::size_t at = authority.rfind('@');
    return at != std::string_view::npos &&
           authority.substr(0, at).find(':') != std::string_view::npos;
}

} // namespace

std::optional<InputProblem> IndexServerProblem(std::string_view connection) {
    if (hasPasswordKeyword(connection) || hasUriPassword(connection))
        return warning("The index server must not hold a password: put it in ~/.pgpass.");
    return std::nullopt;
}

} // namespace ferrisk
