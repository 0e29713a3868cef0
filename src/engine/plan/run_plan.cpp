// MakeRunPlan: a run's question read once from its configuration and request.
#include "engine/plan/run_plan.h"

#include "base/ascii_case.h"
#include "catalogues/config.h"
#include "engine/plan/host_names.h"
#include "engine/walk/local_drives.h"


namespace ferrisk {
namespace {

bool isRange(const std::string& line) { return line.find(';') != std::string::npos; }

/// The addresses of a range line; none for a line that is no valid range (a value above 255,
/// the first above the last): such an address would be looked up by name, and a table could
/// hold a range of a billion addresses.
std::vector<std::string> rangeAddresses(const std::string& line) {
    std::vector<std::string> addresses;
    if (const auto range = ParseAddressRange(line))
        for (int n = range->first; n <= range->last; ++n)
            addresses.push_back(range->Address(n));
    return addresses;
}

} // namespace

SearchScope SearchScopeOf(int searchOption) {
    switch (searchOption) {
    case 0:
        return SearchScope::WholeNetwork;
    case 2:
        return SearchScope::AllButListed;
    default:
        return SearchScope::ListedOnly;
    }
}

RunTarget TargetOf(std::string location) {
    const bool network = location.rfind("\\\\", 0) == 0;
    return {network ? RunTarget::Kind::Network : RunTarget::Kind::Local, std::move(location)};
}

RunPlan MakeRunPlan(const TConfig* config, SearchRequest request, IndexChoice index) {
    RunPlan plan;
    plan.request = std::move(request);
    plan.index = std::move(index);
    if (config) {
        plan.configured = true;
        plan.configName = config->NAME;
        plan.threadLimit = config->THREADSCOUNT;
        plan.minSimilarity = config->MINSIMILARITY;
        if (config->RunFilterId() != -1)
            plan.filter = static_cast<const SearchFilterValues&>(config->Filters);
        plan.activeFilterId = config->ACTIVEFILTERID;
        plan.documents = config->SEARCHDOCUMENTS;
        plan.archiveDepth = config->ARCHIVEDEPTH;
        plan.archives = ArchiveSearchOptionsOf(config);
        plan.scope = SearchScopeOf(config->SEARCHOPTION);
        plan.searchLocal = config->SEARCHONLOCAL;
        plan.searchFtp = config->SEARCHONFTP;
        plan.listFtp = config->ListFtp;
        if (plan.scope == SearchScope::AllButListed)
            for (const auto& line : config->ListComputers)
                plan.excluding.lines.push_back({line, AsciiUpper(line), isRange(line),
                                                isRange(line) ? rangeAddresses(line)
                                                              : std::vector<std::string>{}});
    }

    // A run of selected resources searches them and nothing else.
    if (plan.request.onlySelected) {
        for (const auto& location : plan.request.selectedResources)
            plan.targets.push_back(TargetOf(location));
        return plan;
    }
    if (plan.searchLocal)
        for (auto& root : LocalDrives())
            plan.targets.push_back({RunTarget::Kind::Local, std::move(root)});
    if (plan.scope != SearchScope::ListedOnly) {
        plan.discover = true;
        return plan;
    }
    if (config)
        for (const auto& line : config->ListComputers) {
            if (!isRange(line)) {
                plan.targets.push_back(TargetOf(line));
                continue;
            }
            if (const auto range = ParseAddressRange(line))
                for (int n = range->first; n <= range->last; ++n)
                    plan.targets.push_back({RunTarget::Kind::Network, range->Target(n)});
        }
    return plan;
}

} // namespace ferrisk
