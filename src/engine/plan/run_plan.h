// RunPlan: the whole question of one search run, made once before it starts and never changed
// while it goes on. MakeRunPlan reads the configuration's fields and the caller's request into
// it; the coordinator and every worker of the run read the plan and nothing else, so a
// configuration edited (or loaded) while a run goes on changes nothing of that run.
#pragma once

#include "catalogues/search_filter_values.h"
#include "engine/plan/search_request.h"
#include "engine/walk/archive_search.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

class TConfig;

/// Where a run looks beyond the selected resources (the configuration's SEARCHOPTION).
enum class SearchScope {
    WholeNetwork,  ///< every computer discovery finds (0)
    ListedOnly,    ///< only the computers, shares and ranges of the resource list (1)
    AllButListed,  ///< every computer discovery finds but those of the resource list (2)
};

/// The scope of a stored SEARCHOPTION value (0, 1 or 2; anything else searches the listed ones).
SearchScope SearchScopeOf(int searchOption);

/// One target the run queues when it starts.
struct RunTarget {
    enum class Kind {
        Local,   ///< a local folder ("/home")
        Network, ///< a computer, a share or a folder below one ("\\PC", "\\PC\docs\x")
    };
    Kind kind = Kind::Local;
    std::string location;

    bool operator==(const RunTarget&) const = default;
};

/// The target of `location` as a run queues it: a network one when it starts with "\\".
RunTarget TargetOf(std::string location);

/// The resource list of a run that searches all but the listed computers, line by line.
struct ExcludingList {
    struct Line {
        /// The line as the configuration stores it.
        std::string text;
        /// The line in upper case ("\\PC", "\\PC\SHARE", a range as stored).
        std::string upper;
        /// An address range "a;b;c;first;last"; compared by address, not by name.
        bool range = false;
        /// Every address of a valid range ("192.168.0.5"); none for an invalid one.
        std::vector<std::string> addresses;
    };
    std::vector<Line> lines;

    bool Empty() const { return lines.empty(); }
};

/// Whether and where a run keeps what it lists in the file index.
struct IndexChoice {
    /// The run feeds the file index.
    bool feed = false;
    /// The PostgreSQL server the index is in; empty: the embedded index on this computer.
    std::string server;
};

struct RunPlan {
    SearchRequest request;

    /// Whether the run was planned from a configuration (its log gets the configuration block).
    bool configured = false;
    /// The configuration's name, for the log.
    std::string configName;
    /// The thread limit: workers and the walker threads they borrow.
    int threadLimit = 1;
    /// The least relevancy percent a fuzzy search takes.
    int minSimilarity = 0;
    /// The filter the share and local workers apply; none: every file passes.
    std::optional<SearchFilterValues> filter;
    /// The configuration's active filter ID, which the FTP worker loads from the filter
    /// catalogue itself (-1: none).
    std::int32_t activeFilterId = -1;
    /// Documents are tested on their text.
    bool documents = false;
    /// How deep archives are searched as folders (0: not at all).
    int archiveDepth = 0;
    /// The archive options of the walks, from `documents` and `archiveDepth`.
    ArchiveSearchOptions archives;

    SearchScope scope = SearchScope::ListedOnly;
    /// The local drives are searched (unless the run searches its selected resources alone).
    bool searchLocal = false;
    /// The FTP worker runs (unless the run searches its selected resources alone).
    bool searchFtp = false;
    /// The targets queued when the run starts, in the order their workers start: the selected
    /// resources, or the local drives and then the listed computers, shares and the addresses
    /// of the listed ranges.
    std::vector<RunTarget> targets;
    /// Discovery looks for more computers (a run of the whole network, or all but the listed).
    bool discover = false;
    /// The resource list as a run of all but the listed computers leaves it out (empty for
    /// other runs): no worker starts for these, and folders whose path holds one of the names
    /// are walked without testing their files.
    ExcludingList excluding;
    /// The FTP servers of the configuration, as its resource list stores them.
    std::vector<std::string> listFtp;

    IndexChoice index;
};

/// The plan of a run of `request` with `config` (null: a run without a configuration: one
/// thread, the request's selected resources or nothing, no filter, no documents, no archives).
/// The local drives are read now.
RunPlan MakeRunPlan(const TConfig* config, SearchRequest request, IndexChoice index = {});

} // namespace ferrisk
