// ComputerList: merging what the discovery sources reported.
#include "network/computer_list.h"

#include "catalogues/catalogue_table_setup.h"
#include "network/computer_names.h"

#include <algorithm>

namespace ferrisk {
namespace {

// The most reliable source of a set: the browse lists come from the computers' own SMB
// service, WS-Discovery from a metadata exchange over TCP, mDNS from single multicast answers.
unsigned rank(unsigned sources) {
    // Higher wins whatever else is set: browse list and mDNS gives 3, WS-Discovery and mDNS gives
    // 2, and no known bit gives 0.
    if (sources & kSourceBrowseList)
        return 3;
    if (sources & kSourceWsDiscovery)
        return 2;
    return sources & kSourceMdns ? 1 : 0;
}

} // namespace

void ComputerList::AddBrowseWorkgroup(const std::string& workgroup) {
    // Names that do not clean are ignored. The first spelling is kept, so "WORKGROUP" after
    // "Workgroup" adds nothing, and the list stops growing at kMaxComputers.
    const auto clean = CleanWorkgroupName(workgroup);
    if (!clean)
        return;
    for (const auto& known : browseWorkgroups_)
        if (FoldAsciiLetters(known) == FoldAsciiLetters(*clean))
            return;
    if (browseWorkgroups_.size() < kMaxComputers)
        browseWorkgroups_.push_back(*clean);
}

bool ComputerList::Add(const DiscoveredComputer& reported) {
    const auto name = CleanComputerName(reported.name);
    // False means nothing was stored: the name does not clean, no source bit is set, or a new
    // computer meets a full list. True covers both adding and merging.
    if (!name || reported.sources == 0)
        return false;
    DiscoveredComputer computer;
    computer.name = *name;
    computer.sources = reported.sources;
    if (const auto workgroup = CleanWorkgroupName(reported.workgroup))
        computer.workgroup = *workgroup;
    // Addresses that do not clean, repeats and any beyond kMaxAddresses are dropped.
    for (const auto& address : reported.addresses) {
        const auto clean = CleanHostAddress(address);
        if (clean && computer.addresses.size() < kMaxAddresses &&
            std::find(computer.addresses.begin(), computer.addresses.end(), *clean) ==
                computer.addresses.end())
            computer.addresses.push_back(*clean);
    }

    // The same computer: the same name, or an address in common (one host announced under a
    // second name must not be searched twice).
    const auto same = std::find_if(computers_.begin(), computers_.end(), [&](const auto& known) {
        if (FoldAsciiLetters(known.name) == FoldAsciiLetters(computer.name))
            return true;
        return std::any_of(computer.addresses.begin(), computer.addresses.end(),
                           [&](const std::string& a) {
                               return std::find(known.addresses.begin(), known.addresses.end(),
                                                a) != known.addresses.end();
                           });
    });
    if (same == computers_.end()) {
        if (computers_.size() >= kMaxComputers)
            return false;
        computers_.push_back(std::move(computer));
        return true;
    }
    DiscoveredComputer& known = *same;
    // The name reported by the better source wins: a computer first seen by mDNS (rank 1) and then
    // in a browse list (rank 3) takes the browse list's name. Its workgroup replaces the known one
    // only when non-empty. From an equal or lower source, the workgroup only fills an empty one.
    if (rank(computer.sources) > rank(known.sources)) {
        known.name = computer.name;
        if (!computer.workgroup.empty())
            known.workgroup = computer.workgroup;
    } else if (known.workgroup.empty()) {
        known.workgroup = computer.workgroup;
    }
    // The source bits are joined, so later reports are ranked against every source seen so far.
    known.sources |= computer.sources;
    for (const auto& address : computer.addresses)
        if (known.addresses.size() < kMaxAddresses &&
            std::find(known.addresses.begin(), known.addresses.end(), address) ==
                known.addresses.end())
            known.addresses.push_back(address);
    return true;
}

// The order is browse-list workgroups as reported, then the computers' other workgroups sorted
// with letters folded, then kUnknownWorkgroup if any computer has none. For example, browse
// ["Home"] with computers in "lab", "Office" and none gives Home, lab, Office, then
// kUnknownWorkgroup.
std::vector<std::string> ComputerList::Workgroups() const {
    std::vector<std::string> workgroups = browseWorkgroups_;
    auto listed = [&](const std::string& name) {
        return std::any_of(workgroups.begin(), workgroups.end(), [&](const std::string& w) {
            return FoldAsciiLetters(w) == FoldAsciiLetters(name);
        });
    };
    std::vector<std::string> others;
    bool unknown = false;
    for (const auto& computer : computers_) {
        if (computer.workgroup.empty())
            unknown = true;
        else if (!listed(computer.workgroup) &&
                 std::none_of(others.begin(), others.end(), [&](const std::string& w) {
                     return FoldAsciiLetters(w) == FoldAsciiLetters(computer.workgroup);
                 }))
            others.push_back(computer.workgroup);
    }
    std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
        return FoldAsciiLetters(a) < FoldAsciiLetters(b);
    });
    workgroups.insert(workgroups.end(), others.begin(), others.end());
    if (unknown)
        workgroups.push_back(kUnknownWorkgroup);
    return workgroups;
}

std::vector<DiscoveredComputer> ComputerList::In(const std::string& workgroup) const {
    std::vector<DiscoveredComputer> in;
    // kUnknownWorkgroup selects the computers with an empty workgroup; any other name matches with
    // letters folded, and copies are returned.
    const bool unknown = workgroup == kUnknownWorkgroup;
    for (const auto& computer : computers_)
        if (unknown ? computer.workgroup.empty()
                    : FoldAsciiLetters(computer.workgroup) == FoldAsciiLetters(workgroup))
            in.push_back(computer);
    return in;
}

} // namespace ferrisk
