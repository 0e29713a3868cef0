// ComputerList: the computers that the sources of network discovery reported, merged into one
// list: a computer reported by several sources, or under several names at one address, is one
// entry. Bounded, since every entry comes from the network.
#pragma once

#include "network/discovered_computer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ferrisk {

class ComputerList {
public:
    /// At most this many computers are kept; later ones are dropped.
    static constexpr std::size_t kMaxComputers = 1024;
    /// At most this many addresses are kept per computer.
    static constexpr std::size_t kMaxAddresses = 8;
    /// The workgroup node of the computers that no source gave a workgroup.
    static constexpr const char* kUnknownWorkgroup = "(workgroup unknown)";

    /// Notes a workgroup of the browse lists, so that it keeps its place (and is listed even
    /// when it holds no computer).
    void AddBrowseWorkgroup(const std::string& workgroup);

    /// Adds a computer, or merges it into the entry with the same name (letter case ignored) or
    /// with one of its addresses: the sources and addresses are joined; the name and workgroup
    /// of the more reliable source stay (browse lists, then WS-Discovery, then mDNS). The name,
    /// workgroup and addresses are checked (CleanComputerName, CleanWorkgroupName,
    /// CleanHostAddress): a computer without a usable name is refused, an unusable workgroup
    /// or address is dropped. False when the computer was refused or the list is full.
    bool Add(const DiscoveredComputer& computer);

    const std::vector<DiscoveredComputer>& Computers() const { return computers_; }

    /// The workgroups to show, in order: those of the browse lists as they were reported, then
    /// the others in name order (letter case ignored), then kUnknownWorkgroup when a computer
    /// has none.
    std::vector<std::string> Workgroups() const;
    /// The computers of one entry of Workgroups(), in the order they were added.
    std::vector<DiscoveredComputer> In(const std::string& workgroup) const;

private:
    std::vector<std::string> browseWorkgroups_;
    std::vector<DiscoveredComputer> computers_;
};

} // namespace ferrisk
