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
#include "cli/catalogue_edits.h"
#include "cli/command_support.h"
#include "network/ftp_client.h"

#include <iostream>
#include <optional>
#include <span>

namespace ferrisk::cli {
namespace {

// Printed by runCatalogue for --help or a first operand of "help"; the options it lists are the
// ones kConfigOptions accepts.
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
                         //HOST/SHARE, \\[IPv6]\SHARE), or an address range
                         A.B.C.FIRST-LAST or IPv6:FIRST-LAST (fd00::11-14);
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
  list                  the stored credentials: resource and user (never the password),
                        and "domain ticket" for those that sign in with it
  add RESOURCE --user NAME [--password-file FILE]
                        store a user and password for a computer or share
                        (\\HOST or \\HOST\SHARE; "\\" is put in front of a bare name)
  add RESOURCE --domain-ticket [--user NAME] [--password-file FILE]
                        sign in to it with your domain ticket (kinit); --user: the
                        user the ticket must be for; a password given is used only
                        when there is no valid ticket
  delete RESOURCE       delete the credential of a resource
The password is read from FILE (its first line), or from standard input ("-" or no
--password-file, except with --domain-ticket); on a terminal it is asked for twice without
being shown. It is kept in the desktop keyring when the session has one unlocked, else in
the credentials file.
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
--password-file), never from the command line. It is kept in the desktop keyring when
the session has one unlocked, else in the servers file.
)";

// Maps the stored SEARCHOPTION to its wording: 0 entire network, 1 only the resources, 2 all
// except them. Any other value is printed as its number, so 5 shows as "5".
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

// Walks the record numbers 1..Count() and returns the name of the row with that ID. It returns an
// empty string when no row has it, which configShow turns into "(deleted filter ID n)".
std::string filterNameById(TSearchFilters& filters, std::int32_t id) {
    for (int n = 1; n <= filters.Count(); ++n)
        if (const auto d = filters.Describe(n); d && d->id == id)
            return d->name;
    return {};
}

// One text of every stored row of a log-on catalogue (credentials, FTP servers), in ID order.
template <typename Catalogue, typename Text>
std::vector<std::string> storedTexts(Catalogue& catalogue, Text text) {
    // Rows for which GetByRecNo gives nothing are skipped. The list is what AccountProblem and
    // FtpServerProblem compare a new entry against.
    std::vector<std::string> texts;
    // Names only: no password kept in the desktop keyring is looked up for them.
    for (int n = 1; n <= catalogue.Count(); ++n)
        if (const auto row = catalogue.GetByRecNo(n, false))
            texts.push_back(text(*row));
    return texts;
}

// --- config --------------------------------------------------------------------------------

int configShow(TConfig& config, const std::string& name) {
    // -1 from FindIdByName and a failing LoadById both count as an unknown name, so a row that is
    // listed but cannot be loaded gives the same message.
    const std::int32_t id = config.FindIdByName(name);
    if (id == -1 || !config.LoadById(id))
        return Fail("no stored configuration is named '" + name + "'");
    std::cout << "Name: " << config.NAME << "\n";
    std::cout << "Default: " << (config.LOADPREDCONFIG ? "Yes" : "No") << "\n";
    std::cout << "Search in: " << searchInText(config.SEARCHOPTION) << "\n";
    // "(none)" goes on the heading line itself when the list is empty; otherwise each resource
    // follows on its own indented line.
    std::cout << "Resources:" << (config.ListComputers.empty() ? " (none)" : "") << "\n";
    for (const auto& line : config.ListComputers)
        std::cout << "  " << line << "\n";
    std::cout << "Search on local drives: " << (config.SEARCHONLOCAL ? "True" : "False") << "\n";
    std::cout << "Search on ftp: " << (config.SEARCHONFTP ? "True" : "False") << "\n";
    std::cout << "FTP servers:" << (config.ListFtp.empty() ? " (none)" : "") << "\n";
    // The FTP servers table is read only to turn the stored IDs into host names. A line that is
    // not an ID, or whose ID has no stored row, shows as "(not stored)" with the raw line.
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
    // -1 means no active filter. Any other ID is looked up by name, because a filter can be
    // deleted while configurations still refer to it.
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

int configList(const ParsedArgs&) {
    // The load problem is handed to ReportLoadProblem and the listing goes on with whatever rows
    // the table holds.
    TConfig config(ConfigRole::ReadOnly);
    ReportLoadProblem(config.LoadProblem());
    // Record numbers start at 1, and the loop ends at the first number LoadByRecNo refuses.
    for (int n = 1; config.LoadByRecNo(n); ++n)
        std::cout << config.NAME << '\t' << (config.LOADPREDCONFIG ? "Yes" : "No") << '\n';
    return kExitFound;
}

int configShowCommand(const ParsedArgs& args) {
    TConfig config(ConfigRole::ReadOnly);
    ReportLoadProblem(config.LoadProblem());
    return configShow(config, args.operands[0]);
}

int configSave(const ParsedArgs& args) {
    // The writing commands use the Main role, and runCatalogue already holds TConfig::kFileName's
    // lock around SaveConfig, so its checks and its write see the same rows.
    TConfig config(ConfigRole::Main);
    ReportLoadProblem(config.LoadProblem());
    return SaveConfig(config, args);
}

int configDefault(const ParsedArgs& args) {
    TConfig config(ConfigRole::Main);
    ReportLoadProblem(config.LoadProblem());
    // The lookup, MarkDefault and SaveFile all run under the lock that runCatalogue took, so
    // another process cannot rename or delete the row in between.
    const std::int32_t id = config.FindIdByName(args.operands[0]);
    if (id == -1)
        return Fail("no stored configuration is named '" + args.operands[0] + "'");
    config.MarkDefault(id);
    // A failed save is reported through Fail with the save's own message; the data in memory is
    // not rolled back.
    if (Status s = config.SaveFile(); !s)
        return Fail(s.message());
    return kExitFound;
}

// --- filter --------------------------------------------------------------------------------

int filterList(const ParsedArgs&) {
    TSearchFilters filters;
    ReportLoadProblem(filters.LoadProblem());
    for (int n = 1; n <= filters.Count(); ++n)
        if (const auto d = filters.Describe(n))
            std::cout << d->name << '\t' << d->text << '\n';
    return kExitFound;
}

int filterAdd(const ParsedArgs& args) {
    TSearchFilters filters;
    ReportLoadProblem(filters.LoadProblem());
    return AddFilter(filters, args);
}

int filterDelete(const ParsedArgs& args) {
    TSearchFilters filters;
    ReportLoadProblem(filters.LoadProblem());
    // -1 means no filter of that name. The row is then deleted by its ID, under the lock taken in
    // runCatalogue.
    const std::int32_t id = FilterIdByName(filters, args.operands[0]);
    if (id == -1)
        return Fail("no stored filter is named '" + args.operands[0] + "'");
    // Configurations that have it as their active filter keep its ID; they then run
    // without a filter.
    return ChangeMade(filters.DeleteRow(id), "no stored filter is named '" + args.operands[0] + "'");
}

// --- credential ----------------------------------------------------------------------------

int credentialList(const ParsedArgs&) {
    TNetworkPasswords passwords;
    ReportLoadProblem(passwords.LoadProblem());
    // Tab-separated output: resource, user and, for a row that signs in with the domain ticket, a
    // third field "domain ticket".
    for (int n = 1; n <= passwords.Count(); ++n)
        if (const auto entry = passwords.GetByRecNo(n, false)) // no password is shown
            std::cout << entry->computer << '\t' << entry->user
                      << (entry->useTicket ? "\tdomain ticket" : "") << '\n';
    return kExitFound;
}

int credentialAdd(const ParsedArgs& args) {
    TNetworkPasswords passwords;
    ReportLoadProblem(passwords.LoadProblem());
    AccountInput input;
    input.resource = args.operands[0];
    input.user = args.Value("user").value_or("");
    input.useTicket = args.Has("domain-ticket");
    // A lambda rather than a list, so that it reads the rows again: once before the password, and
    // once after the Reload done under the lock.
    const auto listed = [&passwords] {
        return storedTexts(passwords, [](const auto& entry) { return entry.computer; });
    };
    // The checks before the password as far as they can be made without it, so that
    // nobody types a password for an entry that is refused anyway.
    AccountInput withoutPassword = input;
    // Password and confirmation get the same placeholder, so this first check judges the resource
    // and the user without the real password.
    withoutPassword.password = withoutPassword.confirmation = "-";
    if (auto problem = AccountProblem(withoutPassword, listed(), true))
        return Refuse(*problem);
    std::string error;
    // A row for the domain ticket needs no password: one is read only when a file is named.
    if ((!input.useTicket || args.Value("password-file")) &&
        !ReadSecret(args.Value("password-file").value_or(""), true, input.password,
                    input.confirmation, error))
        return Fail(error);
    // Checked again on the rows stored now, with the file held until the row is written.
    const TableFileLock fileLock(TableFilePath(TNetworkPasswords::kFileName));
    // Reload picks up rows that another process wrote while this command was reading the password;
    // the second AccountProblem then checks against those rows.
    ReportLoadProblem(passwords.Reload());
    if (auto problem = AccountProblem(input, listed(), true))
        return Refuse(*problem);
    // The resource is stored through AccountResourceName, which by the usage puts "\\" in front of
    // a bare computer name.
    return ChangeMade(
        passwords.Add(AccountResourceName(input.resource), input.user, input.password,
                      input.useTicket),
        "");
}

int credentialDelete(const ParsedArgs& args) {
    TNetworkPasswords passwords;
    ReportLoadProblem(passwords.LoadProblem());
    // The typed resource goes through the same AccountResourceName as in add, so "srv" finds the
    // row stored as "\\srv".
    const auto entry = passwords.FindByComputer(AccountResourceName(args.operands[0]));
    if (!entry)
        return Fail("no credential is stored for '" + args.operands[0] + "'");
    return ChangeMade(passwords.Delete(entry->id),
                      "no credential is stored for '" + args.operands[0] + "'");
}

// --- ftp-server ----------------------------------------------------------------------------

int ftpServerList(const ParsedArgs&) {
    TSearchFTP servers;
    ReportLoadProblem(servers.LoadProblem());
    for (int n = 1; n <= servers.Count(); ++n)
        if (const auto server = servers.GetByRecNo(n, false)) // no password is shown
            std::cout << server->id << '\t' << server->host << '\t' << server->user << '\n';
    return kExitFound;
}

int ftpServerAdd(const ParsedArgs& args) {
    TSearchFTP servers;
    ReportLoadProblem(servers.LoadProblem());
    // --anonymous is refused before anything else when it is given together with a user or a
    // password source.
    if (args.Has("anonymous") && (args.Has("user") || args.Has("password-file")))
        return Fail("--anonymous goes without --user and --password-file");
    TSearchFTP::Server server;
    // Without --protocol the name "FTP" is used; ProtocolOfName gives nothing for a name it does
    // not know, which ends the command.
    if (const auto protocol = ProtocolOfName(args.Value("protocol").value_or("FTP")))
        server.protocol = *protocol;
    else
        return Fail("--protocol takes FTP, FTPS or SFTP");
    server.folder = args.Value("folder").value_or("");
    if (const auto certificate = args.Value("certificate")) {
        // An empty result means the text was not a 32-byte SHA-256 fingerprint; a valid one is
        // stored in its normal form.
        server.certificate = FtpClient::NormalCertificateFingerprint(*certificate);
        if (server.certificate.empty())
            return Fail("--certificate needs a SHA-256 fingerprint: 32 bytes in hex, with "
                        "or without \":\" between them");
    }
    const auto hosts = [&servers] {
        return storedTexts(servers, [](const auto& server) { return server.host; });
    };
    // The first duplicate check compares the typed host against the stored hosts before any
    // password is asked for.
    if (auto problem = FtpServerProblem(args.operands[0], hosts(), true))
        return Refuse(*problem);
    // These anonymous defaults stay unless --user is given; in that case the user replaces them
    // and the password is read from the file or from standard input.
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
    const TableFileLock fileLock(TableFilePath(TSearchFTP::kFileName));
    ReportLoadProblem(servers.Reload());
    if (auto problem = FtpServerProblem(args.operands[0], hosts(), true))
        return Refuse(*problem);
    // The scheme is removed only for the stored row and the printed line; both duplicate checks
    // get the host as typed.
    server.host = FtpHostWithoutScheme(args.operands[0]);
    server.user = user;
    server.password = password;
    const RowChange change = servers.Add(server);
    // Any code other than kExitFound from ChangeMade is returned as it is, and nothing is printed.
    if (const int code = ChangeMade(change, ""); code != kExitFound)
        return code;
    // On success the new row's ID, the host and the user are printed, tab-separated, in the same
    // layout as ftp-server list.
    std::cout << change.id << '\t' << FtpHostWithoutScheme(args.operands[0]) << '\t' << user
              << '\n';
    return kExitFound;
}

int ftpServerDelete(const ParsedArgs& args) {
    TSearchFTP servers;
    ReportLoadProblem(servers.LoadProblem());
    const std::string& typed = args.operands[0];
    // FtpServerNamed accepts the host or the numeric ID, as the usage allows for delete.
    const auto server = FtpServerNamed(servers, typed);
    if (!server)
        return Fail("no stored FTP server is '" + typed + "'");
    // Configurations that list the server drop it the next time they are edited.
    return ChangeMade(servers.Delete(server->id), "no stored FTP server is '" + typed + "'");
}

// --- the table -----------------------------------------------------------------------------

/// One command of a catalogue: `ferrisk-cli CATALOGUE NAME OPERANDS... [OPTIONS]`.
struct Action {
    std::string_view name;
    // A count that is too low or too high both end with noOperand, which is why the list commands'
    // texts say "takes no name".
    std::size_t operands;       ///< exactly this many
    std::string_view noOperand; ///< the error when there are not, as "config show needs ..."
    /// A command that changes a catalogue holds its table file (TableFileLock) from reading the
    /// rows to writing them, so that its checks (a name already stored, the row to delete) hold
    /// for the rows its change goes onto, and another ferrisk-cli or the desktop waits for it
    /// instead of adding a twin. Listing takes no lock; an `add` that reads a password takes it
    /// itself once the password is read, as a terminal may keep it waiting. Empty: no lock here.
    std::string_view lockedFile;
    // Called after option parsing, the data folder, the log session and the optional lock; its
    // result is the process's exit code.
    int (*run)(const ParsedArgs& args);
};

// Ties a command group's usage text, the options it accepts and its actions together; runCatalogue
// needs nothing else.
struct Catalogue {
    std::string_view name;
    std::string_view usage;
    std::span<const OptionDef> options;
    std::span<const Action> actions;
};

// The second member is true for options that take a value (--threads N) and false for flags
// (--rewrite). The options of every command in the group share this one table.
const OptionDef kConfigOptions[] = {
    kDataRootOption,      kHelpOption,          {"rewrite", false},
    {"search-in", true},  {"resource", true},   {"no-resources", false},
    {"local", false},     {"no-local", false},  {"ftp", false},
    {"no-ftp", false},    {"ftp-server", true}, {"no-ftp-servers", false},
    {"threads", true},    {"similarity", true}, {"filter", true},
    {"no-filter", false}, {"documents", false}, {"no-documents", false},
    {"archive-depth", true}, {"index-server", true},
};
// list and show only read, so they take no lock; save and default lock the configuration file for
// their whole run.
const Action kConfigActions[] = {
    {"list", 0, "config list takes no name", {}, configList},
    {"show", 1, "config show needs the name of a configuration", {}, configShowCommand},
    {"save", 1, "config save needs the name of a configuration", TConfig::kFileName, configSave},
    {"default", 1, "config default needs the name of a configuration", TConfig::kFileName,
     configDefault},
};

const OptionDef kFilterOptions[] = {
    kDataRootOption,     kHelpOption,         {"date-after", true}, {"date-before", true},
    {"date-from", true}, {"date-till", true}, {"time-after", true}, {"time-before", true},
    {"time-from", true}, {"time-till", true}, {"size-above", true}, {"size-below", true},
    {"size-from", true}, {"size-to", true},   {"read-only", false}, {"archive", false},
    {"hidden", false},   {"system", false},
};
const Action kFilterActions[] = {
    {"list", 0, "filter list takes no name", {}, filterList},
    {"add", 1, "filter add needs the name of the filter", TSearchFilters::kFileName, filterAdd},
    {"delete", 1, "filter delete needs the name of a filter", TSearchFilters::kFileName,
     filterDelete},
};

const OptionDef kCredentialOptions[] = {
    kDataRootOption, kHelpOption, {"user", true}, {"password-file", true},
    {"domain-ticket", false}};
// add has an empty lockedFile because credentialAdd locks after the password is read; delete is
// locked by runCatalogue.
const Action kCredentialActions[] = {
    {"list", 0, "credential list takes no resource", {}, credentialList},
    {"add", 1, "credential add needs a resource", {}, credentialAdd},
    {"delete", 1, "credential delete needs a resource", TNetworkPasswords::kFileName,
     credentialDelete},
};

const OptionDef kFtpServerOptions[] = {
    kDataRootOption,       kHelpOption,          {"user", true},     {"password-file", true},
    {"anonymous", false}, {"protocol", true},   {"folder", true},   {"certificate", true}};
// The same split as for credentials: add locks itself after reading the password, and delete is
// locked here.
const Action kFtpServerActions[] = {
    {"list", 0, "ftp-server list takes no host", {}, ftpServerList},
    {"add", 1, "ftp-server add needs a host", {}, ftpServerAdd},
    {"delete", 1, "ftp-server delete needs a host or an ID", TSearchFTP::kFileName,
     ftpServerDelete},
};

// Each array turns into a span of its full length, so a new entry in a table needs no other
// change.
const Catalogue kConfig{"config", kConfigUsage, kConfigOptions, kConfigActions};
const Catalogue kFilter{"filter", kFilterUsage, kFilterOptions, kFilterActions};
const Catalogue kCredential{"credential", kCredentialUsage, kCredentialOptions,
                            kCredentialActions};
const Catalogue kFtpServer{"ftp-server", kFtpServerUsage, kFtpServerOptions, kFtpServerActions};

/// `ferrisk-cli CATALOGUE COMMAND ...`: the command's name is the first operand, the options of
/// every command may come anywhere.
int runCatalogue(const Catalogue& catalogue, int argc, char** argv) {
    const std::string group(catalogue.name);
    const std::string seeHelp = " (see ferrisk-cli " + group + " --help)";
    std::string error;
    // Parsing fails for an option that is not in the group's table; the error then points to the
    // group's --help.
    auto args = ParseArgs(argc, argv, 1, catalogue.options, error);
    if (!args)
        return Fail(error + seeHelp);
    // Help is checked before the command name, so "ferrisk-cli filter --help" and "ferrisk-cli
    // filter help" both print the usage and do nothing else.
    if (args->Has("help") || (!args->operands.empty() && args->operands.front() == "help"))
        return PrintUsage(catalogue.usage);
    if (args->operands.empty())
        return Fail(group + " needs a command" + seeHelp);
    const std::string name = args->operands.front();
    // The command name is taken off the operands, so "filter delete old" leaves ["old"], whose
    // size 1 matches the delete action's count.
    args->operands.erase(args->operands.begin());
    const Action* action = nullptr;
    for (const Action& candidate : catalogue.actions)
        if (candidate.name == name)
            action = &candidate;
    if (!action)
        return Fail("unknown " + group + " command '" + name + "'" + seeHelp);
    // A wrong count prints only the action's own text, for example "config show needs the name of
    // a configuration".
    if (args->operands.size() != action->operands)
        return Fail(std::string(action->noOperand));
    // The data folder is prepared and the log session opened before the lock is taken; a log
    // problem ends the command before any table is touched.
    PrepareDataFolder(*args);
    const LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());
    std::optional<TableFileLock> fileLock;
    // The lock lives until runCatalogue returns, after run has written. A write inside run that
    // takes the same file's lock again only adds a holder for this thread, as TableFileLock
    // allows.
    if (!action->lockedFile.empty())
        fileLock.emplace(TableFilePath(action->lockedFile));
    return action->run(*args);
}

} // namespace

// Each group's entry point passes its catalogue table to the shared runCatalogue.
int RunConfigCommand(int argc, char** argv) { return runCatalogue(kConfig, argc, argv); }
int RunFilterCommand(int argc, char** argv) { return runCatalogue(kFilter, argc, argv); }
int RunCredentialCommand(int argc, char** argv) { return runCatalogue(kCredential, argc, argv); }
int RunFtpServerCommand(int argc, char** argv) { return runCatalogue(kFtpServer, argc, argv); }

} // namespace ferrisk::cli
