// TSearchFTPThread: the FTP worker of a search run. It searches FTP servers one after the other:
// logs on, walks every folder from the root, tests each file with the masks, the active filter
// and (on a fetched temporary copy) the search text, and hands the matches to the coordinator.
#pragma once

#include "catalogues/date_time.h"
#include "catalogues/search_ftp.h"
#include "catalogues/status.h"
#include "engine/content_test.h"
#include "engine/entry_source.h"
#include "engine/results_table.h"
#include "engine/run_observer.h"
#include "engine/run_thread.h"
#include "network/ftp_client.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ferrisk {

class SearchFilterValues;
class TSearchFilters;

class TSearchFTPThread : public TRunThread {
public:
    /// ErrorText of a worker that could not log on to a server or walk its root folder.
    static constexpr char kConnectFailed[] = "Can't connect to ftp server";
    /// Folders deeper than this below the root are not walked: a server that shows a link to a
    /// parent folder as a folder would otherwise be walked without end.
    static constexpr int kMaxDepth = 512;

    /// The file under test.
    struct FileUnderTest {
        std::string ftpFileName; ///< host, folder path, "/" and name
        std::int64_t size = 0;
        TDateTime date = 0;   ///< the listing's date and time
        TDateTime time = 0;   ///< its time of day
        std::string attrText; ///< always empty for FTP files
        std::string relevancy;
    };

    /// Searches the servers whose IDs the run's configuration lists in ListFtp, looked up in
    /// the FTP server catalogue when the worker starts; IDs that are not stored are skipped.
    explicit TSearchFTPThread(TThreadManager& manager);
    /// Searches the given servers in order (servers named on a command line, which need not be
    /// in the catalogue).
    TSearchFTPThread(TThreadManager& manager, std::vector<TSearchFTP::Server> servers);
    ~TSearchFTPThread() override;

    /// Time limits of the FTP sessions; set before the worker is resumed.
    void SetClientSettings(FtpClient::Settings settings) { clientSettings_ = settings; }

    /// True once a transfer was aborted because the worker was told to stop.
    bool Cancelled() const { return cancelled_; }

    /// Walks `path` ("" for the root, else "/a/b") on the connected server: lists it, tests its
    /// files in listing order and walks each subfolder where it is listed. A failure to list
    /// `path` (or to fetch a file for reasons other than that file) is returned; a failure in
    /// a subfolder abandons that subfolder only, unless the server itself was lost (it refused,
    /// dropped or stopped answering the connection): then the whole walk ends with a failure.
    Status WalkFtpFolder(const std::string& path, int depth = 0);
    /// The active filter on the current file's date, time of day and size (no attributes).
    bool FtpFilterPasses() const;

protected:
    void Execute() override;

private:
    bool searchServer(const TSearchFTP::Server& server);
    /// The active filter and the masks on a listed file.
    bool fileTaken(const DirEntry& file) const;
    /// The content test of a file the filter and the masks took, and its row.
    Status testFile(const std::string& path, const std::string& name);
    Status fetchAndTest(const std::string& name, bool& passes);
    void addFtpResult(const std::string& path);
    /// Writes the log line of a file or folder (its ftp:// address) that was skipped on its own.
    void logSkipped(const std::string& address, const std::string& reason);
    void flushResults();
    void maybeFlush();
    void setRow(ThreadColumn column, const std::string& text);

    std::vector<std::string> masks_;
    bool masksInclusive_;
    ContentCriteria content_;
    bool searchTextGiven_ = false;
    bool interactive_ = false;
    std::int32_t activeFilterId_ = -1;
    std::vector<std::string> listFtp_;
    std::optional<std::vector<TSearchFTP::Server>> servers_;
    FtpClient::Settings clientSettings_;

    std::unique_ptr<FtpClient> client_;
    std::unique_ptr<TSearchFilters> filters_;
    const SearchFilterValues* filter_ = nullptr;
    std::string host_;
    FileUnderTest current_;
    bool cancelled_ = false;
    bool serverLost_ = false; // the current server stopped answering; its walk ends

    std::vector<ResultRow> pending_;
    std::string lastPath_;
    std::chrono::steady_clock::time_point lastFlush_;
};

} // namespace ferrisk
