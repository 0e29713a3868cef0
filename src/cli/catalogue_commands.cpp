// ferrisk-cli's catalogue commands. They go through the catalogue classes that the desktop's
// dialogs use, with the dialogs' checks and messages, and write the same files.
#include "cli/catalogue_commands.h"

#include "catalogues/catalogue_checks.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/config.h"
#include "catalogues/data_folder.h"
#include "catalogues/network_passwords.h"
#include "catalogues/search_filters.h"
#include "catalogues/search_ftp.h"
#include "catalogues/table_file_lock.h"
#include "cli/command_support.h"
#include "cli/commands.h"
#include "engine/plan/host_names.h"
#include "base/split_list.h"
#include "index/open_index.h"
#include "network/ftp_client.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>
#include <optional>

namespace ferrisk::cli {
namespace {

constexpr std::string_view kConfigUsage =
    R"(Usage: ferrisk-cli config COMMAND [NAME] [OPTIONS] [--data-root DIR]
Commands:
  list            the stored configurations: name and whether it is the default
  show NAME       the settings of a configuration
  save NAME       store a configuration: a new one from the defaults, or, with
                  --rewrite, the stored one of that name with the options applied.
                  The saved configuration becomes the default one.
  default NAME    make NAME the default configuration
Options of save:
  --rewrite              replace the stored configuration of the same name
  --search-in WHERE      entire (the whole network), only (only the resources),
                         except (the whole network except the resources)
  --resource RES         a resource, repeatable, in order: a local folder (/path),
                         \\HOST, \\HOST\SHARE\folder (also smb://HOST/SHARE or
                         //HOST/SHARE), or an address range A.B.C.FIRST-LAST;
                         the list given replaces the stored one
  --no-resources         an empty resource list
  --local / --no-local   search the local drives (mounts)
  --ftp / --no-ftp       search the configuration's FTP servers
  --ftp-server HOST|ID   a stored FTP server, repeatable; replaces the stored list
  --no-ftp-servers       an empty FTP server list
  --threads N            the most worker threads (2-100)
  --similarity N         lowest fuzzy relevancy in percent (0-100)
  --filter NAME          the active search filter
  --no-filter            no active search filter
  --documents / --no-documents
                         search inside documents and archives
  --archive-depth N      how deep archives inside archives are opened (0-8)
  --index-server CONNINFO
                         keep the file index in a shared PostgreSQL server: a libpq
                         connection string ("host=db dbname=ferrisk user=crawler" or
                         postgresql://crawler@db/ferrisk) without a password (that goes
                         in ~/.pgpass); "" for the embedded index in the data folder
)";

constexpr std::string_view kFilterUsage =
    R"(Usage: ferrisk-cli filter COMMAND [NAME] [OPTIONS] [--data-root DIR]
Commands:
  list            the stored filters: name and conditions
  add NAME        store a filter with the conditions given
  delete NAME     delete a filter
Conditions of add (dates DD.MM.YYYY, times HH:MM[:SS], sizes N[B|KB|MB|GB]):
  --date-after DATE | --date-before DATE | --date-from DATE --date-till DATE
  --time-after TIME | --time-before TIME | --time-from TIME --time-till TIME
  --size-above SIZE | --size-below SIZE  | --size-from SIZE --size-to SIZE
  --read-only  --archive  --hidden  --system
)";

constexpr std::string_view kCredentialUsage =
    R"(Usage: ferrisk-cli credential COMMAND [RESOURCE] [OPTIONS] [--data-root DIR]
Commands:
  list                  the stored credentials: resource and user (never the password)
  add RESOURCE --user NAME [--password-file FILE]
                        store a user and password for a computer or share
                        (\\HOST or \\HOST\SHARE; "\\" is put in front of a bare name)
  delete RESOURCE       delete the credential of a resource
The password is read from FILE (its first line), or from standard input ("-" or no
--password-file); on a terminal it is asked for twice without being shown.
)";

constexpr std::string_view kFtpServerUsage =
    R"(Usage: ferrisk-cli ftp-server COMMAND [HOST] [OPTIONS] [--data-root DIR]
Commands:
  list                  the stored FTP servers: ID, host and login (never the password)
  add HOST [--user NAME [--password-file FILE] | --anonymous]
          [--protocol FTP|FTPS|SFTP] [--folder PATH] [--certificate FINGERPRINT]
                        store a server ("ftp://" is removed from the host); without
                        --user the log-on is anonymous; --protocol: plain FTP (the
                        default), FTP over TLS or SFTP; --folder: where an SFTP search
                        starts (default: the home folder); --certificate: the SHA-256
                        fingerprint of a self-signed FTPS certificate to trust
  delete HOST|ID        delete a server
The password is read from FILE (its first line) or from standard input ("-" or no
--password-file), never from the command line.
)";

std::string searchInText(int option) {
    switch (option) {
    case 0:
        return "Entire network (available shares only)";
    case 1:
        return "Only these resources (custom added computers)";
    case 2:
        return "Excluding these resources (don't scan these computers)";
    default:
        return std::to_string(option);
    }
}

// A resource as a configuration keeps it (see --resource in the usage); empty when it is not
// one, with `problem` telling why when the text is a range that cannot be searched.
std::string storedResource(std::string text, std::string& problem) {
    text = TrimBlanks(text);
    if (text.empty())
        return {};
    if (text.front() == '/') {
        std::string path = std::filesystem::path(text).lexically_normal().string();
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        return path;
    }
    if (text.starts_with("smb://") || text.starts_with("//")) {
        text.erase(0, text.starts_with("smb://") ? 6 : 2);
        std::replace(text.begin(), text.end(), '/', '\\');
        while (!text.empty() && text.back() == '\\')
            text.pop_back();
        return "\\\\" + text;
    }
    // An address range A.B.C.FIRST-LAST, kept as A;B;C;FIRST;LAST.
    const auto dash = text.find('-');
    if (text.find('\\') == std::string::npos && dash != std::string::npos) {
        std::vector<std::string> parts;
        std::string octets = text.substr(0, dash);
        std::size_t start = 0;
        for (std::size_t i = 0; i <= octets.size(); ++i)
            if (i == octets.size() || octets[i] == '.') {
                parts.push_back(octets.substr(start, i - start));
                start = i + 1;
            }
        parts.push_back(text.substr(dash + 1));
        long long value = 0;
        const bool numbers = parts.size() == 5 &&
                             std::all_of(parts.begin(), parts.end(),
                                         [&](auto& p) { return ParseNumber(p, 0, 999, value); });
        if (numbers) {
            problem = AddressRangeProblem(parts);
            if (!problem.empty())
                return {};
            return parts[0] + ";" + parts[1] + ";" + parts[2] + ";" + parts[3] + ";" + parts[4];
        }
    }
    if (text.find(';') != std::string::npos) {
        const auto parts = SplitList(text);
        problem = AddressRangeProblem(parts);
        if (!problem.empty())
            return {};
        return parts[0] + ";" + parts[1] + ";" + parts[2] + ";" + parts[3] + ";" + parts[4];
    }
    if (!text.starts_with("\\\\"))
        text = "\\\\" + text.substr(text.starts_with("\\") ? 1 : 0);
    return text;
}

// The filter of that exact name, else the only one of that name without letter case; -1 if none.
std::int32_t filterIdByName(TSearchFilters& filters, const std::string& name) {
    std::int32_t exact = -1, folded = -1;
    int foldedCount = 0;
    for (int n = 1; n <= filters.Count(); ++n) {
        const auto d = filters.Describe(n);
        if (!d)
            continue;
        if (d->name == name && exact == -1)
            exact = d->id;
        if (FoldAsciiLetters(d->name) == FoldAsciiLetters(name)) {
            folded = d->id;
            ++foldedCount;
        }
    }
    if (exact != -1)
        return exact;
    return foldedCount == 1 ? folded : -1;
}

std::string filterNameById(TSearchFilters& filters, std::int32_t id) {
    for (int n = 1; n <= filters.Count(); ++n)
        if (const auto d = filters.Describe(n); d && d->id == id)
            return d->name;
    return {};
}

// One text of every stored row of a log-on catalogue (credentials, FTP servers), in ID order.
template <typename Catalogue, typename Text>
std::vector<std::string> storedTexts(Catalogue& catalogue, Text text) {
    std::vector<std::string> texts;
    for (int n = 1; n <= catalogue.Count(); ++n)
        if (const auto row = catalogue.GetByRecNo(n))
            texts.push_back(text(*row));
    return texts;
}

// A command's operands after the subcommand: exactly `count` of them.
bool operandsAre(const ParsedArgs& args, std::size_t count, const std::string& what,
                 int& exitCode) {
    if (args.operands.size() == count)
        return true;
    exitCode = Fail(what);
    return false;
}

void reportLoadProblem(const std::string& problem) {
    if (!problem.empty())
        std::cerr << "ferrisk-cli: " << problem << "\n";
}

// A command that changes a catalogue holds its table file (TableFileLock) from reading the rows to
// writing them, so that its checks (a name already stored, the row to delete) hold for the rows
// its change goes onto, and another ferrisk-cli or the desktop waits for it instead of adding a
// twin. Listing takes no lock.
void lockUnlessListing(std::optional<TableFileLock>& lock, const std::string& command,
                       std::string_view tableFile) {
    if (command != "list")
        lock.emplace(TableFilePath(tableFile));
}

// The end of a command that changed a catalogue: a damaged table file found when the change read
// it again is reported; a failed write or a row gone meanwhile fails the command.
int changeMade(const RowChange& change, const std::string& whatWasGone) {
    reportLoadProblem(change.fileProblem);
    if (!change.write.ok())
        return Fail(change.write.message());
    if (!change.found)
        return Fail(whatWasGone);
    return kExitFound;
}

// --- config --------------------------------------------------------------------------------

int configShow(TConfig& config, const std::string& name) {
    const std::int32_t id = config.FindIdByName(name);
    if (id == -1 || !config.LoadById(id))
        return Fail("no stored configuration is named '" + name + "'");
    std::cout << "Name: " << config.NAME << "\n";
    std::cout << "Default: " << (config.LOADPREDCONFIG ? "Yes" : "No") << "\n";
    std::cout << "Search in: " << searchInText(config.SEARCHOPTION) << "\n";
    std::cout << "Resources:" << (config.ListComputers.empty() ? " (none)" : "") << "\n";
    for (const auto& line : config.ListComputers)
        std::cout << "  " << line << "\n";
    std::cout << "Search on local drives: " << (config.SEARCHONLOCAL ? "True" : "False") << "\n";
    std::cout << "Search on ftp: " << (config.SEARCHONFTP ? "True" : "False") << "\n";
    std::cout << "FTP servers:" << (config.ListFtp.empty() ? " (none)" : "") << "\n";
    TSearchFTP servers;
    for (const auto& line : config.ListFtp) {
        const auto id = ListedServerId(line);
        const auto server = id ? servers.GetById(*id) : std::nullopt;
        std::cout << "  " << (server ? server->host : "(not stored)") << " (ID " << line << ")\n";
    }
    std::cout << "Max number of threads: " << config.THREADSCOUNT << "\n";
    std::cout << "Fuzzy Search Min. Similarity: " << config.MINSIMILARITY << "\n";
    std::cout << "Search inside documents and archives: "
              << (config.SEARCHDOCUMENTS ? "True" : "False") << "\n";
    std::cout << "Archive depth: " << config.ARCHIVEDEPTH << "\n";
    std::string filter = "(none)";
    if (config.ACTIVEFILTERID != -1) {
        filter = filterNameById(config.Filters, config.ACTIVEFILTERID);
        if (filter.empty())
            filter = "(deleted filter ID " + std::to_string(config.ACTIVEFILTERID) + ")";
    }
    std::cout << "Active filter: " << filter << "\n";
    std::cout << "Index server: "
              << (config.INDEXSERVER.empty() ? "(none: the embedded index)" : config.INDEXSERVER)
              << "\n";
    return kExitFound;
}

int configSave(TConfig& config, const ParsedArgs& args) {
    const std::string& name = args.operands.at(0);
    if (auto problem = ConfigurationNameProblem(name))
        return Refuse(*problem);
    const std::int32_t existing = config.FindIdByName(name);
    if (existing != -1) {
        if (!args.Has("rewrite"))
            return Fail(std::string(kRewriteConfigurationQuestion) + " A configuration named '" +
                        name + "' is stored; add --rewrite to replace it.");
        config.LoadById(existing);
    }

    if (const auto where = args.Value("search-in")) {
        const int option = *where == "entire"   ? 0
                           : *where == "only"   ? 1
                           : *where == "except" ? 2
                                                : -1;
        if (option == -1)
            return Fail("--search-in takes entire, only or except");
        config.SetSearchOption(option);
    }
    if (args.Has("resource") || args.Has("no-resources")) {
        std::vector<std::string> resources;
        for (const auto& typed : args.Values("resource")) {
            std::string problem;
            const std::string resource = storedResource(typed, problem);
            if (resource.empty())
                return Fail("'" + typed + "' is not a resource" +
                            (problem.empty() ? std::string() : ": " + problem));
            if (auto problem = ResourceListedProblem(resource, resources))
                return Refuse(*problem);
            resources.push_back(resource);
        }
        config.ListComputers = resources;
    }
    if (args.Has("local") || args.Has("no-local"))
        config.SEARCHONLOCAL = args.Has("local");
    if (args.Has("ftp") || args.Has("no-ftp"))
        config.SEARCHONFTP = args.Has("ftp");
    if (args.Has("documents") || args.Has("no-documents"))
        config.SEARCHDOCUMENTS = args.Has("documents");
    if (const auto server = args.Value("index-server")) {
        if (auto problem = IndexServerUnusable(*server))
            return Fail(*problem);
        config.INDEXSERVER = *server;
    }
    if (const auto depth = args.Value("archive-depth")) {
        long long number = -1;
        if (!ParseNumber(*depth, 0, TConfig::kMaxArchiveDepth, number))
            return Fail("--archive-depth: a number from 0 to " +
                        std::to_string(TConfig::kMaxArchiveDepth));
        config.SetArchiveDepth(static_cast<std::int32_t>(number));
    }
    if (args.Has("ftp-server") || args.Has("no-ftp-servers")) {
        TSearchFTP servers;
        std::vector<std::string> ids;
        for (const auto& typed : args.Values("ftp-server")) {
            long long number = -1;
            std::optional<TSearchFTP::Server> server;
            if (ParseNumber(typed, 0, 2147483647LL, number))
                server = servers.GetById(static_cast<std::int32_t>(number));
            if (!server)
                server = servers.FindByHost(FtpHostWithoutScheme(typed));
            if (!server)
                return Fail("no stored FTP server is '" + typed +
                            "' (see ferrisk-cli ftp-server list)");
            const std::string id = std::to_string(server->id);
            // Like the dialog's "Add to list": a server already listed is not added twice.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        config.ListFtp = ids;
    }
    // The configuration dialog's range checks, so that the dialog accepts what is saved here.
    for (const auto& [option, setting, field] :
         {std::tuple{"threads", &kThreadsCountSetting, &config.THREADSCOUNT},
          std::tuple{"similarity", &kMinSimilaritySetting, &config.MINSIMILARITY}}) {
        const auto typed = args.Value(option);
        if (!typed)
            continue;
        long long number = 0;
        const bool isNumber = ParseNumber(*typed, LLONG_MIN, LLONG_MAX, number);
        if (auto problem =
                NumberSettingProblem(*setting, isNumber ? std::optional(number) : std::nullopt))
            return Fail("--" + std::string(option) + ": " + problem->text);
        *field = static_cast<std::int32_t>(number);
    }
    if (const auto filter = args.Value("filter")) {
        const std::int32_t id = filterIdByName(config.Filters, *filter);
        if (id == -1)
            return Fail("no stored filter is named '" + *filter +
                        "' (see ferrisk-cli filter list)");
        config.ACTIVEFILTERID = id;
    } else if (args.Has("no-filter")) {
        config.ACTIVEFILTERID = -1;
    }

    // As the save flow: the name, the row, and the saved configuration becomes the default.
    config.NAME = name;
    std::int32_t id = existing;
    if (existing == -1)
        id = config.AppendCurrent();
    else
        config.UpdateRow(existing);
    config.MarkDefault(id);
    if (Status s = config.SaveFile(); !s)
        return Fail(s.message());
    config.Modified = false;
    return kExitFound;
}

// --- filter --------------------------------------------------------------------------------

bool readDateOption(const ParsedArgs& args, std::string_view option, TDateTime& out,
                    std::string& error) {
    const std::string text = *args.Value(option);
    std::string dmy = text;
    // DD.MM.YYYY as the desktop shows dates, or YYYY-MM-DD.
    std::replace(dmy.begin(), dmy.end(), '.', '/');
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        dmy = text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
    const auto date = ParseDateDMY(dmy);
    if (!date) {
        error = "--" + std::string(option) + ": '" + text + "' is not a date (DD.MM.YYYY)";
        return false;
    }
    out = *date;
    return true;
}

bool readTimeOption(const ParsedArgs& args, std::string_view option, TDateTime& out,
                    std::string& error) {
    const std::string text = *args.Value(option);
    const auto time = ParseTimeHMS(text);
    if (!time) {
        error = "--" + std::string(option) + ": '" + text + "' is not a time (HH:MM[:SS])";
        return false;
    }
    out = *time;
    return true;
}

// "N", "NKB", "N MB" ...: the number and the unit's position (0 B to 3 GB).
bool readSizeOption(const ParsedArgs& args, std::string_view option, std::int64_t& size, int& unit,
                    std::string& error) {
    const std::string text = *args.Value(option);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    const std::string suffix = FoldAsciiLetters(TrimBlanks(text.substr(digits)));
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    unit = suffix.empty() ? 0 : -1;
    for (int u = 0; u < 4; ++u)
        if (suffix == units[u])
            unit = u;
    long long number = 0;
    if (unit == -1 || !ParseNumber(text.substr(0, digits), 0, (1LL << 62), number)) {
        error = "--" + std::string(option) + ": '" + text + "' is not a size (N, NKB, NMB or NGB)";
        return false;
    }
    size = number;
    return true;
}

int filterAdd(TSearchFilters& filters, const ParsedArgs& args) {
    const std::string& name = args.operands.at(0);
    std::vector<std::string> names;
    for (int n = 1; n <= filters.Count(); ++n)
        if (const auto d = filters.Describe(n))
            names.push_back(d->name);
    if (auto problem = FilterNameProblem(name, names))
        return Refuse(*problem);

    auto group = [&](std::initializer_list<std::string_view> single,
                     std::initializer_list<std::string_view> range) {
        int chosen = 0;
        for (auto o : single)
            chosen += args.Has(o) ? 1 : 0;
        bool anyRange = false, allRange = true;
        for (auto o : range) {
            anyRange = anyRange || args.Has(o);
            allRange = allRange && args.Has(o);
        }
        if (chosen > 1 || (chosen == 1 && anyRange))
            return std::string("only one of ") + "--" + std::string(*single.begin()) + ", --" +
                   std::string(*(single.begin() + 1)) + " and --" + std::string(*range.begin()) +
                   "/--" + std::string(*(range.begin() + 1)) + " may be given";
        if (anyRange && !allRange)
            return "--" + std::string(*range.begin()) + " and --" +
                   std::string(*(range.begin() + 1)) + " go together";
        return std::string();
    };
    for (const std::string& problem :
         {group({"date-after", "date-before"}, {"date-from", "date-till"}),
          group({"time-after", "time-before"}, {"time-from", "time-till"}),
          group({"size-above", "size-below"}, {"size-from", "size-to"})})
        if (!problem.empty())
            return Fail(problem);

    // Copying the editor into the filter object: reset, then each condition that is on.
    filters.Reset();
    filters.FILTER_NAME = name;
    std::string error;
    bool ok = true;
    if (args.Has("date-after") || args.Has("date-before")) {
        filters.FILTER_ISDATE = true;
        filters.FILTER_DATELE = args.Has("date-after");
        ok = ok && readDateOption(args, filters.FILTER_DATELE ? "date-after" : "date-before",
                                  filters.FILTER_DATE, error);
    }
    if (args.Has("date-from")) {
        filters.FILTER_DATEFROMTILL = true;
        ok = ok && readDateOption(args, "date-from", filters.FILTER_DATEFROM, error) &&
             readDateOption(args, "date-till", filters.FILTER_DATETILL, error);
    }
    if (args.Has("time-after") || args.Has("time-before")) {
        filters.FILTER_ISTIME = true;
        filters.FILTER_TIMELE = args.Has("time-after");
        ok = ok && readTimeOption(args, filters.FILTER_TIMELE ? "time-after" : "time-before",
                                  filters.FILTER_TIME, error);
    }
    if (args.Has("time-from")) {
        filters.FILTER_TIMEFROMTILL = true;
        ok = ok && readTimeOption(args, "time-from", filters.FILTER_TIMEFROM, error) &&
             readTimeOption(args, "time-till", filters.FILTER_TIMETILL, error);
    }
    if (args.Has("size-above") || args.Has("size-below")) {
        filters.FILTER_FILESIZESEL = true;
        filters.FILTER_FILEML = args.Has("size-above");
        ok = ok && readSizeOption(args, filters.FILTER_FILEML ? "size-above" : "size-below",
                                  filters.FILTER_FILESIZE, filters.FILTER_FEILESIZENAME, error);
    }
    if (args.Has("size-from")) {
        filters.FILTER_FILEFROMTO = true;
        ok = ok &&
             readSizeOption(args, "size-from", filters.FILTER_FILESIZEFROM,
                            filters.FILTER_FEILESIZEFROMNAME, error) &&
             readSizeOption(args, "size-to", filters.FILTER_FILESIZETO,
                            filters.FILTER_FEILESIZETONAME, error);
    }
    if (!ok)
        return Fail(error);
    filters.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, args.Has("read-only"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Archive, args.Has("archive"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, args.Has("hidden"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::System, args.Has("system"));
    if (const int code = changeMade(filters.AppendCurrent(), ""); code != kExitFound)
        return code;
    std::cout << filters.FILTER_NAME << '\t' << TSearchFilters::DescriptionOf(filters) << '\n';
    return kExitFound;
}

// --- the commands --------------------------------------------------------------------------

/// Splits `ferrisk-cli GROUP COMMAND ...` and parses the rest.
struct Subcommand {
    std::string name;
    std::optional<ParsedArgs> args;
    int exitCode = -1; ///< set when the command line was handled already (help, error)
};

Subcommand parseSubcommand(int argc, char** argv, std::span<const OptionDef> knownOptions,
                           std::string_view usage) {
    Subcommand sub;
    const std::string group = argv[0];
    if (argc < 2) {
        sub.exitCode = Fail(group + " needs a command (see ferrisk-cli " + group + " --help)");
        return sub;
    }
    sub.name = argv[1];
    if (sub.name == "--help" || sub.name == "help") {
        sub.exitCode = PrintUsage(usage);
        return sub;
    }
    std::string error;
    sub.args = ParseArgs(argc, argv, 2, knownOptions, error);
    if (!sub.args) {
        sub.exitCode = Fail(error + " (see ferrisk-cli " + group + " --help)");
        return sub;
    }
    if (sub.args->Has("help")) {
        sub.exitCode = PrintUsage(usage);
        return sub;
    }
    PrepareDataFolder(*sub.args);
    return sub;
}

} // namespace

int RunConfigCommand(int argc, char** argv) {
    static const OptionDef knownOptions[] = {
        kDataRootOption,      kHelpOption,          {"rewrite", false},
        {"search-in", true},  {"resource", true},   {"no-resources", false},
        {"local", false},     {"no-local", false},  {"ftp", false},
        {"no-ftp", false},    {"ftp-server", true}, {"no-ftp-servers", false},
        {"threads", true},    {"similarity", true}, {"filter", true},
        {"no-filter", false}, {"documents", false},  {"no-documents", false},
        {"archive-depth", true}, {"index-server", true},
    };
    Subcommand sub = parseSubcommand(argc, argv, knownOptions, kConfigUsage);
    if (sub.exitCode != -1)
        return sub.exitCode;
    const ParsedArgs& args = *sub.args;
    int exitCode = kExitFound;
    if (sub.name == "list") {
        if (!operandsAre(args, 0, "config list takes no name", exitCode))
            return exitCode;
        TConfig config(ConfigRole::ReadOnly);
        reportLoadProblem(config.LoadProblem());
        for (int n = 1; config.LoadByRecNo(n); ++n)
            std::cout << config.NAME << '\t' << (config.LOADPREDCONFIG ? "Yes" : "No") << '\n';
        return kExitFound;
    }
    if (sub.name == "show") {
        if (!operandsAre(args, 1, "config show needs the name of a configuration", exitCode))
            return exitCode;
        TConfig config(ConfigRole::ReadOnly);
        reportLoadProblem(config.LoadProblem());
        return configShow(config, args.operands[0]);
    }
    if (sub.name == "save") {
        if (!operandsAre(args, 1, "config save needs the name of a configuration", exitCode))
            return exitCode;
        const TableFileLock fileLock(TableFilePath(TConfig::kFileName));
        TConfig config(ConfigRole::Main);
        reportLoadProblem(config.LoadProblem());
        return configSave(config, args);
    }
    if (sub.name == "default") {
        if (!operandsAre(args, 1, "config default needs the name of a configuration", exitCode))
            return exitCode;
        const TableFileLock fileLock(TableFilePath(TConfig::kFileName));
        TConfig config(ConfigRole::Main);
        reportLoadProblem(config.LoadProblem());
        const std::int32_t id = config.FindIdByName(args.operands[0]);
        if (id == -1)
            return Fail("no stored configuration is named '" + args.operands[0] + "'");
        config.MarkDefault(id);
        if (Status s = config.SaveFile(); !s)
            return Fail(s.message());
        return kExitFound;
    }
    return Fail("unknown config command '" + sub.name + "' (see ferrisk-cli config --help)");
}

int RunFilterCommand(int argc, char** argv) {
    static const OptionDef knownOptions[] = {
        kDataRootOption,     kHelpOption,         {"date-after", true}, {"date-before", true},
        {"date-from", true}, {"date-till", true}, {"time-after", true}, {"time-before", true},
        {"time-from", true}, {"time-till", true}, {"size-above", true}, {"size-below", true},
        {"size-from", true}, {"size-to", true},   {"read-only", false}, {"archive", false},
        {"hidden", false},   {"system", false},
    };
    Subcommand sub = parseSubcommand(argc, argv, knownOptions, kFilterUsage);
    if (sub.exitCode != -1)
        return sub.exitCode;
    const ParsedArgs& args = *sub.args;
    int exitCode = kExitFound;
    std::optional<TableFileLock> fileLock;
    lockUnlessListing(fileLock, sub.name, TSearchFilters::kFileName);
    TSearchFilters filters;
    reportLoadProblem(filters.LoadProblem());
    if (sub.name == "list") {
        if (!operandsAre(args, 0, "filter list takes no name", exitCode))
            return exitCode;
        for (int n = 1; n <= filters.Count(); ++n)
            if (const auto d = filters.Describe(n))
                std::cout << d->name << '\t' << d->text << '\n';
        return kExitFound;
    }
    if (sub.name == "add") {
        if (!operandsAre(args, 1, "filter add needs the name of the filter", exitCode))
            return exitCode;
        return filterAdd(filters, args);
    }
    if (sub.name == "delete") {
        if (!operandsAre(args, 1, "filter delete needs the name of a filter", exitCode))
            return exitCode;
        const std::int32_t id = filterIdByName(filters, args.operands[0]);
        if (id == -1)
            return Fail("no stored filter is named '" + args.operands[0] + "'");
        // Configurations that have it as their active filter keep its ID; they then run
        // without a filter.
        return changeMade(filters.DeleteRow(id),
                          "no stored filter is named '" + args.operands[0] + "'");
    }
    return Fail("unknown filter command '" + sub.name + "' (see ferrisk-cli filter --help)");
}

int RunCredentialCommand(int argc, char** argv) {
    static const OptionDef knownOptions[] = {
        kDataRootOption, kHelpOption, {"user", true}, {"password-file", true}};
    Subcommand sub = parseSubcommand(argc, argv, knownOptions, kCredentialUsage);
    if (sub.exitCode != -1)
        return sub.exitCode;
    const ParsedArgs& args = *sub.args;
    int exitCode = kExitFound;
    // `add` takes the lock once the password is read: a terminal may keep it waiting.
    std::optional<TableFileLock> fileLock;
    if (sub.name != "add")
        lockUnlessListing(fileLock, sub.name, TNetworkPasswords::kFileName);
    TNetworkPasswords passwords;
    reportLoadProblem(passwords.LoadProblem());
    if (sub.name == "list") {
        if (!operandsAre(args, 0, "credential list takes no resource", exitCode))
            return exitCode;
        for (int n = 1; n <= passwords.Count(); ++n)
            if (const auto entry = passwords.GetByRecNo(n))
                std::cout << entry->computer << '\t' << entry->user << '\n';
        return kExitFound;
    }
    if (sub.name == "add") {
        if (!operandsAre(args, 1, "credential add needs a resource", exitCode))
            return exitCode;
        AccountInput input;
        input.resource = args.operands[0];
        input.user = args.Value("user").value_or("");
        const auto listed = [&passwords] {
            return storedTexts(passwords, [](const auto& entry) { return entry.computer; });
        };
        // The checks before the password as far as they can be made without it, so that
        // nobody types a password for an entry that is refused anyway.
        AccountInput withoutPassword = input;
        withoutPassword.password = withoutPassword.confirmation = "-";
        if (auto problem = AccountProblem(withoutPassword, listed(), true))
            return Refuse(*problem);
        std::string error;
        if (!ReadSecret(args.Value("password-file").value_or(""), true, input.password,
                        input.confirmation, error))
            return Fail(error);
        // Checked again on the rows stored now, with the file held until the row is written.
        fileLock.emplace(TableFilePath(TNetworkPasswords::kFileName));
        reportLoadProblem(passwords.Reload());
        if (auto problem = AccountProblem(input, listed(), true))
            return Refuse(*problem);
        return changeMade(
            passwords.Add(AccountResourceName(input.resource), input.user, input.password), "");
    }
    if (sub.name == "delete") {
        if (!operandsAre(args, 1, "credential delete needs a resource", exitCode))
            return exitCode;
        const auto entry = passwords.FindByComputer(AccountResourceName(args.operands[0]));
        if (!entry)
            return Fail("no credential is stored for '" + args.operands[0] + "'");
        return changeMade(passwords.Delete(entry->id),
                          "no credential is stored for '" + args.operands[0] + "'");
    }
    return Fail("unknown credential command '" + sub.name +
                "' (see ferrisk-cli credential --help)");
}

int RunFtpServerCommand(int argc, char** argv) {
    static const OptionDef knownOptions[] = {kDataRootOption,
                                             kHelpOption,
                                             {"user", true},
                                             {"password-file", true},
                                             {"anonymous", false},
                                             {"protocol", true},
                                             {"folder", true},
                                             {"certificate", true}};
    Subcommand sub = parseSubcommand(argc, argv, knownOptions, kFtpServerUsage);
    if (sub.exitCode != -1)
        return sub.exitCode;
    const ParsedArgs& args = *sub.args;
    int exitCode = kExitFound;
    // `add` takes the lock once the password is read: a terminal may keep it waiting.
    std::optional<TableFileLock> fileLock;
    if (sub.name != "add")
        lockUnlessListing(fileLock, sub.name, TSearchFTP::kFileName);
    TSearchFTP servers;
    reportLoadProblem(servers.LoadProblem());
    if (sub.name == "list") {
        if (!operandsAre(args, 0, "ftp-server list takes no host", exitCode))
            return exitCode;
        for (int n = 1; n <= servers.Count(); ++n)
            if (const auto server = servers.GetByRecNo(n))
                std::cout << server->id << '\t' << server->host << '\t' << server->user << '\n';
        return kExitFound;
    }
    if (sub.name == "add") {
        if (!operandsAre(args, 1, "ftp-server add needs a host", exitCode))
            return exitCode;
        if (args.Has("anonymous") && (args.Has("user") || args.Has("password-file")))
            return Fail("--anonymous goes without --user and --password-file");
        TSearchFTP::Server server;
        if (const auto protocol = ProtocolOfName(args.Value("protocol").value_or("FTP")))
            server.protocol = *protocol;
        else
            return Fail("--protocol takes FTP, FTPS or SFTP");
        server.folder = args.Value("folder").value_or("");
        if (const auto certificate = args.Value("certificate")) {
            server.certificate = FtpClient::NormalCertificateFingerprint(*certificate);
            if (server.certificate.empty())
                return Fail("--certificate needs a SHA-256 fingerprint: 32 bytes in hex, with "
                            "or without \":\" between them");
        }
        const auto hosts = [&servers] {
            return storedTexts(servers, [](const auto& server) { return server.host; });
        };
        if (auto problem = FtpServerProblem(args.operands[0], hosts(), true))
            return Refuse(*problem);
        std::string user = "anonymous";
        std::string password = DefaultAnonymousPassword;
        if (const auto typedUser = args.Value("user")) {
            user = *typedUser;
            std::string confirmation, error;
            if (!ReadSecret(args.Value("password-file").value_or(""), false, password, confirmation,
                            error))
                return Fail(error);
        }
        // Checked again on the rows stored now, with the file held until the row is written.
        fileLock.emplace(TableFilePath(TSearchFTP::kFileName));
        reportLoadProblem(servers.Reload());
        if (auto problem = FtpServerProblem(args.operands[0], hosts(), true))
            return Refuse(*problem);
        server.host = FtpHostWithoutScheme(args.operands[0]);
        server.user = user;
        server.password = password;
        const RowChange change = servers.Add(server);
        if (const int code = changeMade(change, ""); code != kExitFound)
            return code;
        std::cout << change.id << '\t' << FtpHostWithoutScheme(args.operands[0]) << '\t' << user
                  << '\n';
        return kExitFound;
    }
    if (sub.name == "delete") {
        if (!operandsAre(args, 1, "ftp-server delete needs a host or an ID", exitCode))
            return exitCode;
        const std::string& typed = args.operands[0];
        long long number = -1;
        std::optional<TSearchFTP::Server> server;
        if (ParseNumber(typed, 0, 2147483647LL, number))
            server = servers.GetById(static_cast<std::int32_t>(number));
        if (!server)
            server = servers.FindByHost(FtpHostWithoutScheme(typed));
        if (!server)
            return Fail("no stored FTP server is '" + typed + "'");
        // Configurations that list the server drop it the next time they are edited.
        return changeMade(servers.Delete(server->id), "no stored FTP server is '" + typed + "'");
    }
    return Fail("unknown ftp-server command '" + sub.name +
                "' (see ferrisk-cli ftp-server --help)");
}

} // namespace ferrisk::cli
