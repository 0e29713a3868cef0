// TNetworkItem: the data of one node of the network tree (a workgroup, computer, share or
// folder), as the tree window keeps it and as "networktable.tbl" stores workgroups and computers.
#pragma once

#include <cstdint>
#include <string>

namespace ferrisk {

/// Node kinds (TYPE) of the network tree. A disk share's TYPE is its share type instead
/// (kShareDisk, or kShareDisk with the special-share flag for C$, ADMIN$...).
constexpr std::int32_t kNetNodeFolder = 0;
constexpr std::int32_t kNetNodeComputer = 4;
constexpr std::int32_t kNetNodePrintDrivers = 5;
constexpr std::int32_t kNetNodeDomain = 6;

/// Not a node: a stored row that holds an address (NAME) of the computer row PARID, learned by
/// discovery for a computer whose name nothing else resolves. BuildTree shows only workgroup
/// and computer rows, so builds that do not know these rows read the file as before.
constexpr std::int32_t kNetRowAddress = 7;

/// State images (STATE) of the node kinds.
constexpr std::int32_t kNetStateDomain = 1;
constexpr std::int32_t kNetStateComputer = 2;
constexpr std::int32_t kNetStateShare = 3;
constexpr std::int32_t kNetStateFolder = 4;
constexpr std::int32_t kNetStatePrintDrivers = 5;

/// One node's data; owned by its node.
struct TNetworkItem {
    /// "\\COMPUTER", "\\COMPUTER\share" or a folder's full path; empty for a workgroup.
    std::string PATH;
    std::int32_t TYPE = kNetNodeFolder;
    /// The workgroup's name, or the computer's remote name ("\\COMPUTER").
    std::string NAME;
    std::int32_t STATE = 0;
    /// ID of the parent row (a computer's workgroup); 0 for a workgroup.
    std::int32_t PARID = 0;
    /// ID of the node's own row once stored; -1 before.
    std::int32_t ID = -1;
};

} // namespace ferrisk
