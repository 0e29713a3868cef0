// TSearchFTPThread: the FTP worker of a search run. It searches FTP servers one after the other:
// logs on and walks every folder from the root with the walk of the share and local workers
// (FolderWalk over an FtpEntrySource): the same masks, filter, content tests and hand-over of
// the matches, in the order of the server's listings.
#pragma once

#include "catalogues/search_ftp.h"
#include "engine/run/search_thread.h"
#include "network/ftp_client.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

class TSearchFilters;

class TSearchFTPThread : public TSearchThread {
public:
    /// ErrorText of a worker that could not log on to a server or walk its root folder, or
    /// that lost a server in the middle of its walk.
    static constexpr char kConnectFailed[] = "Can't connect to ftp server";
    /// Folders deeper than this below the root are not walked: a server that shows a link to a
    /// parent folder as a folder would otherwise be walked without end.
    static constexpr int kMaxDepth = 512;

    /// Searches the servers whose IDs the run's plan lists (the configuration's ListFtp), looked
    /// up in the FTP server catalogue when the worker starts; IDs that are not stored are
    /// skipped.
    TSearchFTPThread(RunLink& link, const RunPlan& plan);
    /// Searches the given servers in order (servers named on a command line, which need not be
    /// in the catalogue).
    TSearchFTPThread(RunLink& link, const RunPlan& plan, std::vector<TSearchFTP::Server> servers);
    ~TSearchFTPThread() override;

    /// The worker's name in the log: not the empty target of a share worker.
    std::string TargetName() const override { return TRunThread::TargetName(); }

    /// Time limits of the FTP sessions; set before the worker is resumed.
    void SetClientSettings(FtpClient::Settings settings) { clientSettings_ = settings; }

protected:
    void Execute() override;

private:
    /// How FTP files are walked and tested: in the order of the listings; every mask follows
    /// the plain rule ("*.*" needs a dot, brackets hold character sets); dates as listed; no
    /// attributes; a file that cannot be fetched gets a log line.
    static WalkRules ftpRules();
    /// Logs on to `server` and walks it; false when the server could not be searched to the
    /// end (no log-on, its root could not be listed, or it was lost on the way).
    bool searchServer(FtpClient& client, const TSearchFTP::Server& server);

    std::int32_t activeFilterId_ = -1;
    std::vector<std::string> listFtp_;
    std::optional<std::vector<TSearchFTP::Server>> servers_;
    FtpClient::Settings clientSettings_;
    std::unique_ptr<TSearchFilters> filters_;
    std::string refusal_; // why the last server refused the worker (log-on, key, certificate)
};

} // namespace ferrisk
