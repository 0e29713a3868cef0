// The walks of a run's FTP servers: the servers are searched one after the other, each logged
// on to and walked from its start folder through an FtpEntrySource by the common worker
// (TSearchThread): the same masks, filter, content tests and hand-over of the matches as shares
// and local folders, by the rules of FTP files (the order of the server's listings, the plain
// mask rule, dates as listed, no attributes, a "Skipped" line for a file that cannot be fetched).
#pragma once

#include "catalogues/search_ftp.h"
#include "engine/run/run_thread.h"
#include "engine/run/target_walks.h"
#include "network/ftp_client.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

struct RunPlan;

/// The end text of an FTP worker that could not log on to a server or walk its root folder, or
/// that lost a server in the middle of its walk.
inline constexpr char kFtpConnectFailed[] = "Can't connect to ftp server";
/// Folders deeper than this below an FTP server's root are not walked: a server that shows a
/// link to a parent folder as a folder would otherwise be walked without end.
inline constexpr int kFtpMaxDepth = 512;

/// Which FTP servers a run searches.
struct FtpWalkOptions {
    /// The servers to search in order (servers named on a command line, which need not be in
    /// the catalogue); when not set, the servers whose IDs `listFtp` lists.
    std::optional<std::vector<TSearchFTP::Server>> servers;
    /// The configuration's ListFtp lines, looked up in the FTP server catalogue when the walks
    /// start; IDs that are not stored are skipped.
    std::vector<std::string> listFtp;
    /// The configuration's active filter, loaded from the filter catalogue when the walks
    /// start; a filter that is no longer stored means no filter.
    std::int32_t activeFilterId = -1;
    /// Time limits of the FTP sessions.
    FtpClient::Settings client;
};

/// How FTP files are matched: in the order of the listings; every mask follows the plain rule
/// ("*.*" needs a dot, brackets hold character sets); dates as listed; no attributes; a file
/// that cannot be fetched gets a log line. Rows start with `address` ("ftp://host").
MatchRules FtpMatchRules(const std::string& address);

/// The walks of the FTP servers of `options`, one after the other with one session.
std::unique_ptr<TargetWalks> MakeFtpWalks(FtpWalkOptions options, const WalkContext& context);

/// The FTP worker of the run of `plan`: the servers its configuration lists (ListFtp, the active
/// filter), or `servers` in order when given.
std::unique_ptr<TRunThread> MakeFtpWorker(RunLink& link, const RunPlan& plan,
                                          std::optional<std::vector<TSearchFTP::Server>> servers = {},
                                          FtpClient::Settings settings = {});

} // namespace ferrisk
