// ferrisk-cli index: what the file index holds, forgetting folders not seen for a while, and
// compacting it.
#include "cli/index_commands.h"

#include "catalogues/config.h"
#include "cli/command_support.h"
#include "index/index_answer.h"
#include "index/open_index.h"

#include <ctime>
#include <iostream>

namespace ferrisk::cli {
namespace {

constexpr std::string_view kIndexUsage =
    R"(Usage: ferrisk-cli index COMMAND [OPTIONS] [--data-root DIR]
The file index keeps the names, sizes, dates and attributes of the files that runs listed
(index.sqlite in the data folder, or the PostgreSQL server of the default
configuration's index server); ferrisk-cli --index answers searches from it.
Commands:
  stats                       what the index holds: targets, folders, files, its size on
                              disk and how old its oldest and newest folders are
  prune --older-than DAYS     forget the folders not seen for more than DAYS days
  rebuild                     rebuild the name index and compact the database
  check                       look for damage in the database
Options:
  --index-server CONNINFO     the index in that PostgreSQL server ("" for the embedded
                              one) instead of the default configuration's
)";

// Formats seconds since the epoch as local time, "YYYY-MM-DD HH:MM:SS". These 19 characters fit
// the 32-byte buffer with room to spare.
std::string LocalTime(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Prints "label:\tvalue" lines. Bytes per file uses integer division: 1000000 bytes over 3 files
// shows 333333. The per-file figure is skipped when there are no files, which avoids dividing by
// zero, and the folder ages are skipped when there are no folders.
int Stats(IndexStore& store, const std::string& path) {
    IndexStats stats;
    if (Status s = store.Stats(stats); !s)
        return Fail(s.message());
    const std::int64_t now = NowSeconds();
    std::cout << "Index:\t" << path << "\n"
              << "Targets:\t" << stats.targets << "\n"
              << "Folders:\t" << stats.folders << "\n"
              << "Files:\t" << stats.files << "\n"
              << "Size on disk:\t" << stats.diskBytes << " bytes";
    if (stats.files > 0)
        std::cout << " (" << stats.diskBytes / stats.files << " bytes a file)";
    std::cout << "\n";
    if (stats.folders > 0)
        std::cout << "Oldest folder seen:\t" << LocalTime(stats.oldestSeen) << " ("
                  << AgeText(stats.oldestSeen, now) << " ago)\n"
                  << "Newest folder seen:\t" << LocalTime(stats.newestSeen) << " ("
                  << AgeText(stats.newestSeen, now) << " ago)\n";
    return kExitFound;
}

} // namespace

// Order of choice: `given` first, even when empty, then the named configuration, then the default
// configuration. A default ID of -1 or a load that fails gives an empty result.
std::string ChosenIndexServer(const std::optional<std::string>& given, const TConfig* named) {
    if (given)
        return *given;
    if (named)
        return named->INDEXSERVER;
    TConfig defaults(ConfigRole::ReadOnly);
    const std::int32_t id = defaults.DefaultId();
    return id != -1 && defaults.LoadById(id) ? defaults.INDEXSERVER : std::string();
}

int RunIndexCommand(int argc, char** argv) {
    static const OptionDef knownOptions[] = {kDataRootOption, kHelpOption, {"older-than", true},
                                             {"index-server", true}};
    std::string error;
    const auto args = ParseArgs(argc, argv, 1, knownOptions, error);
    if (!args)
        return Fail(error + " (see ferrisk-cli index --help)");
    if (args->Has("help"))
        return PrintUsage(kIndexUsage);
    if (args->operands.size() != 1)
        return Fail("index needs one command: stats, prune, rebuild or check (see ferrisk-cli "
                    "index --help)");
    const std::string& command = args->operands[0];
    // The command is checked before any option is used or the index is opened, so a misspelt
    // command fails without touching the index.
    if (command != "stats" && command != "prune" && command != "rebuild" && command != "check")
        return Fail("unknown index command '" + command + "' (see ferrisk-cli index --help)");
    // Stays -1 unless the command is prune, which is the only command that reads it.
    long long days = -1;
    if (command == "prune") {
        const auto older = args->Value("older-than");
        if (!older)
            return Fail("index prune needs --older-than DAYS");
        // Any value from 0 to 100000 is accepted; 0 puts the cutoff at the present moment.
        if (!ParseNumber(*older, 0, 100000, days))
            return Fail("--older-than takes a number of days from 0 to 100000, not '" + *older +
                        "'");
    } else if (args->Has("older-than")) {
        // --older-than with any other command is refused rather than ignored.
        return Fail("--older-than belongs to index prune");
    }
    // The data folder is prepared before the log opens and the index is located, since both the
    // log and the embedded index live there.
    PrepareDataFolder(*args);
    const LogSession log(args->Has("log"), argc, argv);
    if (!log.Problem().empty())
        return Fail(log.Problem());
    // No configuration is loaded by this command, so the choice is --index-server or else the
    // default configuration's index server.
    const std::string server = ChosenIndexServer(args->Value("index-server"), nullptr);
    const std::string path = IndexLocation(server);
    std::unique_ptr<IndexStore> store;
    if (Status s = OpenIndex(server, store); !s)
        return Fail(s.message());
    if (command == "stats")
        return Stats(*store, path);
    if (command == "prune") {
        std::int64_t removed = 0;
        // The cutoff is now minus days × 86400 seconds; for example, 30 days moves it back 2592000
        // seconds.
        if (Status s = store->Prune(NowSeconds() - days * 86400, removed); !s)
            return Fail(s.message());
        // Chooses singular or plural for both the folder count and the number of days.
        std::cout << "Forgot " << removed << (removed == 1 ? " folder" : " folders")
                  << " not seen for " << days << (days == 1 ? " day" : " days") << "\n";
        return kExitFound;
    }
    if (command == "rebuild") {
        if (Status s = store->Rebuild(); !s)
            return Fail(s.message());
        std::cout << "Rebuilt " << path << "\n";
        return kExitFound;
    }
    // Only "check" can reach this point, since the command was validated above.
    if (Status s = store->Check(); !s)
        return Fail(s.message());
    std::cout << "No damage found in " << path << "\n";
    return kExitFound;
}

} // namespace ferrisk::cli
