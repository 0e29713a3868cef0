// The two catalogue commands that turn many options into a row, config save and filter add, and
// what every command that changes a catalogue shares.
#include "cli/catalogue_edits.h"

#include "base/ip_literal.h"
#include "base/split_list.h"
#include "catalogues/catalogue_checks.h"
#include "catalogues/catalogue_table_setup.h"
#include "catalogues/table_problems.h"
#include "catalogues/search_ftp.h"
#include "engine/plan/host_names.h"
#include "index/open_index.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <iostream>
#include <optional>

namespace ferrisk::cli {
namespace {

// A resource as a configuration keeps it (see --resource in the usage); empty when it is not
// one, with `problem` telling why when the text is a range that cannot be searched.
std::string storedResource(std::string text, std::string& problem) {
    // Surrounding blanks are trimmed first, and blank text gives the empty result that SaveConfig
    // reports as "not a resource", with no problem set.
    text = TrimBlanks(text);
    if (text.empty())
        return {};
    // An absolute local path is normalised lexically and loses one trailing slash, so
    // "/data//a/./b/" becomes "/data/a/b". The size check keeps "/" itself intact.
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
    // An IPv6 range fd00::11-14, kept as fd00::;11;14; a bare IPv6 address is written in
    // brackets, as share paths write it.
    if (text.find(':') != std::string::npos && text.find_first_of("\\/[") == std::string::npos) {
        // Only colon text without backslash, slash or bracket counts as IPv6 here. When
        // StoredIpv6Range returns nothing and sets no problem, the text falls through to the IPv4
        // and share handling below.
        if (text.find('-') != std::string::npos) {
            std::string stored = StoredIpv6Range(text, problem);
            if (!stored.empty() || !problem.empty())
                return stored;
        } else if (IsIpv6Address(text)) {
            return "\\\\" + BracketedHost(text);
        }
    }
    // An address range A.B.C.FIRST-LAST, kept as A;B;C;FIRST;LAST.
    const auto dash = text.find('-');
    if (text.find('\\') == std::string::npos && dash != std::string::npos) {
        std::vector<std::string> parts;
        std::string octets = text.substr(0, dash);
        std::size_t start = 0;
        // The loop runs to i == size so the last octet is pushed. A doubled dot pushes an empty
        // piece, which then fails the number check.
        for (std::size_t i = 0; i <= octets.size(); ++i)
            if (i == octets.size() || octets[i] == '.') {
                parts.push_back(octets.substr(start, i - start));
                start = i + 1;
            }
        parts.push_back(text.substr(dash + 1));
        long long value = 0;
        // Each piece must be a number from 0 to 999; value is only scratch. Whether the range
        // itself is valid is left to AddressRangeProblem. Text with a dash that is not five
        // numbers, such as "my-host", falls through and becomes "\\my-host".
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
    // Text already in the stored semicolon form. An IPv6 range is kept exactly as typed. Otherwise
    // the list is split, checked, and joined again with single semicolons.
    if (text.find(';') != std::string::npos) {
        if (const auto range = ParseAddressRange(text); range && range->ipv6)
            return text; // as a stored IPv6 range reads
        const auto parts = SplitList(text);
        problem = AddressRangeProblem(parts);
        if (!problem.empty())
            return {};
        return parts[0] + ";" + parts[1] + ";" + parts[2] + ";" + parts[3] + ";" + parts[4];
    }
    // Anything else is taken as a host or share name. A single leading backslash is dropped before
    // "\\" is added, so "srv" and "\srv" both become "\\srv", while "\\srv" is kept.
    if (!text.starts_with("\\\\"))
        text = "\\\\" + text.substr(text.starts_with("\\") ? 1 : 0);
    return text;
}

// --- filter --------------------------------------------------------------------------------

bool readDateOption(const ParsedArgs& args, std::string_view option, TDateTime& out,
                    std::string& error) {
    // The option is dereferenced unchecked, so callers read only options they know were given. For
    // the --*-till option this is guaranteed by the pairing check in AddFilter.
    const std::string text = *args.Value(option);
    std::string dmy = text;
    // DD.MM.YYYY as the desktop shows dates, or YYYY-MM-DD.
    std::replace(dmy.begin(), dmy.end(), '.', '/');
    // ISO text is recognised on the original text by its length and its dashes at 4 and 7, then
    // rebuilt as DD/MM/YYYY. For all other text, dots are replaced by slashes before ParseDateDMY
    // reads it.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        dmy = text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4);
    const auto date = ParseDateDMY(dmy);
    if (!date) {
        error = "--" + std::string(option) + ": '" + text + "' is not a date (DD.MM.YYYY)";
        return false;
    }
    // out is written only on success, so a failed read leaves the filter field as Reset set it.
    out = *date;
    return true;
}

// Same contract as readDateOption: the option must be present, and out is untouched on failure.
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
    // The leading digits are the number. The rest, trimmed and letter-folded, must equal a unit
    // name: "10KB" gives number 10 and unit 1. size keeps the number in that unit, not in bytes.
    const std::string text = *args.Value(option);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    const std::string suffix = FoldAsciiLetters(TrimBlanks(text.substr(digits)));
    static const char* const units[] = {"B", "KB", "MB", "GB"};
    // No suffix means bytes. Any unmatched suffix leaves -1, which is reported below.
    unit = suffix.empty() ? 0 : -1;
    for (int u = 0; u < 4; ++u)
        if (suffix == units[u])
            unit = u;
    long long number = 0;
    // The number is capped at 2^62.
    if (unit == -1 || !ParseNumber(text.substr(0, digits), 0, (1LL << 62), number)) {
        error = "--" + std::string(option) + ": '" + text + "' is not a size (N, NKB, NMB or NGB)";
        return false;
    }
    size = number;
    return true;
}

} // namespace

// An exact name wins, taking the first such filter in order 1..Count. Otherwise a case-folded
// match counts only when it is unique. With "Docs" and "docs" stored, "docs" finds its exact row
// but "DOCS" gives -1. Rows that Describe cannot read are skipped.
std::int32_t FilterIdByName(TSearchFilters& filters, const std::string& name) {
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

// Numeric text is tried first as a server id. If it is not a number, or no server has that id, the
// text is looked up as a host with its scheme removed.
std::optional<TSearchFTP::Server> FtpServerNamed(TSearchFTP& servers, const std::string& typed) {
    long long number = -1;
    std::optional<TSearchFTP::Server> server;
    if (ParseNumber(typed, 0, 2147483647LL, number))
        server = servers.GetById(static_cast<std::int32_t>(number));
    if (!server)
        server = servers.FindByHost(FtpHostWithoutScheme(typed));
    return server;
}

void ReportLoadProblem(const std::string& problem) {
    // Claimed, so that the problems main prints at the end leave it out.
    if (!problem.empty() && ClaimTableProblem(problem))
        std::cerr << "ferrisk-cli: " << problem << "\n";
}

// Both load problems are reported before the outcome. A failed write takes precedence over a
// missing row, and success returns kExitFound.
int ChangeMade(const RowChange& change, const std::string& whatWasGone) {
    ReportLoadProblem(change.fileProblem);
    ReportLoadProblem(change.keyringProblem);
    if (!change.write.ok())
        return Fail(change.write.message());
    if (!change.found)
        return Fail(whatWasGone);
    return kExitFound;
}

int SaveConfig(TConfig& config, const ParsedArgs& args) {
    // Operand 0 is the configuration name. at() throws when no operand was given.
    const std::string& name = args.operands.at(0);
    if (auto problem = ConfigurationNameProblem(name))
        return Refuse(*problem);
    const std::int32_t existing = config.FindIdByName(name);
    if (existing != -1) {
        if (!args.Has("rewrite"))
            return Fail(std::string(kRewriteConfigurationQuestion) + " A configuration named '" +
                        name + "' is stored; add --rewrite to replace it.");
        // Loading the stored row first means options that are not given keep their stored values
        // under --rewrite. A new name instead starts from whatever config currently holds.
        config.LoadById(existing);
    }

    if (const auto where = args.Value("search-in")) {
        // The words map to search options 0, 1 and 2. Any other word is refused.
        const int option = *where == "entire"   ? 0
                           : *where == "only"   ? 1
                           : *where == "except" ? 2
                                                : -1;
        if (option == -1)
            return Fail("--search-in takes entire, only or except");
        config.SetSearchOption(option);
    }
    // The typed list replaces the stored one entirely; --no-resources with no --resource clears
    // it. Each entry is converted and then checked against the entries accepted before it in this
    // run.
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
    // For each on/off pair, the positive option wins when both are given. The setting changes only
    // when one of the two is present.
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
    // Servers are resolved by id or host and stored as id strings. A fresh TSearchFTP is used for
    // the lookup, and --no-ftp-servers alone empties the list.
    if (args.Has("ftp-server") || args.Has("no-ftp-servers")) {
        TSearchFTP servers;
        std::vector<std::string> ids;
        for (const auto& typed : args.Values("ftp-server")) {
            const auto server = FtpServerNamed(servers, typed);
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
        // The number is parsed without bounds, and text that is not a number is passed on as
        // nullopt so NumberSettingProblem reports it. The cast to 32 bits happens only after the
        // check has passed.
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
    // --filter takes precedence over --no-filter. An active filter id of -1 means none.
    if (const auto filter = args.Value("filter")) {
        const std::int32_t id = FilterIdByName(config.Filters, *filter);
        if (id == -1)
            return Fail("no stored filter is named '" + *filter +
                        "' (see ferrisk-cli filter list)");
        config.ACTIVEFILTERID = id;
    } else if (args.Has("no-filter")) {
        config.ACTIVEFILTERID = -1;
    }

    // As the save flow: the name, the row, and the saved configuration becomes the default.
    config.NAME = name;
    // An existing row is updated in place under its id, and a new one is appended to obtain its
    // id. Either way it becomes the default before the file is written.
    std::int32_t id = existing;
    if (existing == -1)
        id = config.AppendCurrent();
    else
        config.UpdateRow(existing);
    config.MarkDefault(id);
    if (Status s = config.SaveFile(); !s)
        return Fail(s.message());
    // Modified is cleared only after a successful save. A failed save returns early with the flag
    // unchanged.
    config.Modified = false;
    return kExitFound;
}

// The stored names are collected so FilterNameProblem can check the new name against them.
int AddFilter(TSearchFilters& filters, const ParsedArgs& args) {
    const std::string& name = args.operands.at(0);
    std::vector<std::string> names;
    for (int n = 1; n <= filters.Count(); ++n)
        if (const auto d = filters.Describe(n))
            names.push_back(d->name);
    if (auto problem = FilterNameProblem(name, names))
        return Refuse(*problem);

    // The single options exclude each other and the range pair. The range options must come
    // together. --date-after with --date-from fails with "only one of". --date-from alone fails
    // with "go together". The message takes exactly two names from each list.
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
    // All three groups are checked, and the first non-empty problem is reported.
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
    // The boolean records which of the two options was given, and the read that follows uses that
    // same option.
    if (args.Has("date-after") || args.Has("date-before")) {
        filters.FILTER_ISDATE = true;
        filters.FILTER_DATELE = args.Has("date-after");
        // The chain of && stops reading at the first failure, so error keeps the first message
        // only.
        ok = ok && readDateOption(args, filters.FILTER_DATELE ? "date-after" : "date-before",
                                  filters.FILTER_DATE, error);
    }
    // Reading --date-till here relies on the group check, which guaranteed it accompanies
    // --date-from.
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
    // Each attribute is set or cleared by its option's presence, so an absent flag is stored as
    // off.
    filters.Attributes.SetFlag(TSearchFilterFileAttr::ReadOnly, args.Has("read-only"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Archive, args.Has("archive"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::Hidden, args.Has("hidden"));
    filters.Attributes.SetFlag(TSearchFilterFileAttr::System, args.Has("system"));
    // After a successful append, the name and the filter's description are printed, separated by a
    // tab.
    if (const int code = ChangeMade(filters.AppendCurrent(), ""); code != kExitFound)
        return code;
    std::cout << filters.FILTER_NAME << '\t' << TSearchFilters::DescriptionOf(filters) << '\n';
    return kExitFound;
}

} // namespace ferrisk::cli
