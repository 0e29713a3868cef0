// The checks that the catalogue dialogs make on OK, as plain functions: the configuration save
// flow, the resource list, the filter editor, the account dialog and the FTP server dialog.
// ferrisk-cli's catalogue commands call the same functions, so both refuse the same input with
// the same messages.
#pragma once

#include "catalogues/input_problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// The save flow's question before a stored configuration of the same name is replaced
/// (caption "Confirmation").
inline constexpr char kRewriteConfigurationQuestion[] = "Rewrite configuration?";

/// A number setting of a search configuration and the values the configuration dialog and
/// ferrisk-cli accept for it.
struct NumberSetting {
    const char* caption; ///< the field's label, which starts the message
    long long minimum;
    long long maximum;
};

/// THREADSCOUNT: a run needs two workers or more (one walks while another waits on a slow host).
inline constexpr NumberSetting kThreadsCountSetting{"Max number of threads", 2, 100};
/// MINSIMILARITY, in percent.
inline constexpr NumberSetting kMinSimilaritySetting{"Fuzzy Search Min. Similarity", 0, 100};

/// "<caption> must be a number from <minimum> to <maximum>!" ("Warning") when `value` is missing
/// (the field holds no number) or outside the setting's range.
std::optional<InputProblem> NumberSettingProblem(const NumberSetting& setting,
                                                 std::optional<long long> value);

/// Saving a configuration: "Input configuration name!" ("Warning") for an empty name.
std::optional<InputProblem> ConfigurationNameProblem(std::string_view name);

/// Adding a resource to a configuration's list: "The name of a computer already is in the
/// list!" ("Warning") when a row has exactly that resource text.
std::optional<InputProblem> ResourceListedProblem(std::string_view resource,
                                                  const std::vector<std::string>& listed);

/// Adding a filter: "Please input filter name!" ("Warning") when the name is empty after its
/// outer blanks are removed; "The name of the filter already is in the list!" ("Warning") when a
/// listed filter has the name as typed, compared without the case of a to z.
std::optional<InputProblem> FilterNameProblem(std::string_view name,
                                              const std::vector<std::string>& listed);

/// A credential's resource as it is stored and matched against targets (`\\NAME` or
/// `\\NAME\share\path`): a name that holds no two backslashes in a row gets them in front, after
/// any single backslashes it starts with ("PC3\docs" and "\PC3\docs" give "\\PC3\docs");
/// "smb://PC3/docs" and "//PC3/docs" are written in that form too. An empty name stays empty.
std::string AccountResourceName(std::string_view name);

/// What the account dialog holds when OK is pressed.
struct AccountInput {
    std::string resource;
    std::string user;
    std::string password;
    std::string confirmation;
    /// "Use my domain ticket": the user name and the password may then be left empty (a
    /// password given must still be confirmed).
    bool useTicket = false;
};

/// The account dialog's checks, in this order: "You haven't entered a Resource name. Try again.";
/// when adding, "The name of a computer already is in the list!" for a resource (as stored, see
/// AccountResourceName) that a listed row has, compared without the case of a to z; "You haven't
/// entered a User name. Try again."; "You have entered different passwords. Try again." for an
/// empty password or a confirmation that differs. A row that uses the domain ticket skips the
/// user check and lets the password be empty (not unconfirmed). Caption "Warning" for all.
std::optional<InputProblem> AccountProblem(const AccountInput& input,
                                           const std::vector<std::string>& listedResources,
                                           bool adding);

/// An FTP host as it is stored: the first "ftp://" removed.
std::string FtpHostWithoutScheme(std::string_view host);

/// The FTP server dialog's checks: "Input ftp host name! Try again." for a host that is empty
/// (or blank, or "ftp://" alone); when adding, "The ftp host already is in the list. Try again."
/// when the host as stored equals a listed host without the case of a to z. Caption "Warning".
std::optional<InputProblem>
FtpServerProblem(std::string_view host, const std::vector<std::string>& listedHosts, bool adding);

/// Where a configuration keeps its file index (TConfig::INDEXSERVER): a PostgreSQL connection
/// string, keyword form ("host=db dbname=ferrisk user=crawler") or URI ("postgresql://crawler@db/
/// ferrisk"), or empty for the embedded index. It is stored in config.tbl, which is no place for
/// a secret: a `password` keyword (also as a URI parameter) or a password in a URI's user part
/// ("user:secret@host") is refused with "The index server must not hold a password: put it in
/// ~/.pgpass." ("Warning").
std::optional<InputProblem> IndexServerProblem(std::string_view connection);

} // namespace ferrisk
