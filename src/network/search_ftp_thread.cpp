// TSearchFTPThread: the FTP walker.
#include "network/search_ftp_thread.h"

#include "catalogues/data_folder.h"
#include "catalogues/search_filters.h"
#include "engine/activity_log.h"
#include "engine/file_filter.h"
#include "engine/ftp_list_items.h"
#include "engine/ftp_listing_reader.h"
#include "engine/mask_match.h"
#include "engine/run_observer.h"
#include "engine/thread_manager.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
// As for the share walker: results reach the main thread in batches at most this far apart.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);
constexpr std::size_t kMaxBatch = 512;

std::string trimmed(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return text.substr(b, e - b);
}

std::optional<std::int32_t> parseId(const std::string& line) {
    const std::string text = trimmed(line);
    std::int32_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return id;
}

/// A unique, private file in FTPTEMP for one fetched copy. Copies are never named after the
/// remote file: two runs fetching files of one name would share a copy, and a name from a
/// listing cannot be trusted to stay inside the folder.
std::optional<std::string> makeTemporaryCopy(Status& status) {
    const std::string folder = FtpTempPath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string name = folder + "/ftp-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        status = Status::Error("cannot create a temporary copy in " + folder);
        return std::nullopt;
    }
    ::close(fd);
    return name;
}

} // namespace

TSearchFTPThread::TSearchFTPThread(TThreadManager& manager)
    : TRunThread(manager, Kind::Ftp), masks_(manager.Request().masks),
      masksInclusive_(manager.Request().masksInclusive), interactive_(manager.Interactive()) {
    content_.searchText = manager.Request().searchText;
    content_.textInclusive = manager.Request().textInclusive;
    content_.fuzzy = manager.Request().fuzzy;
    searchTextGiven_ = !trimmed(manager.Request().searchText).empty();
    if (const TConfig* config = manager.Config()) {
        content_.minSimilarity = config->MINSIMILARITY;
        activeFilterId_ = config->ACTIVEFILTERID;
        listFtp_ = config->ListFtp;
    }
}

TSearchFTPThread::TSearchFTPThread(TThreadManager& manager, std::vector<TSearchFTP::Server> servers)
    : TSearchFTPThread(manager) {
    servers_ = std::move(servers);
}

TSearchFTPThread::~TSearchFTPThread() = default;

void TSearchFTPThread::setRow(ThreadColumn column, const std::string& text) {
    if (!interactive_ || RowIndex < 0)
        return;
    const int row = RowIndex;
    TThreadManager& manager = Manager;
    Manager.GetDispatcher().Post([&manager, row, column, text] {
        if (RunObserver* o = manager.Observer())
            o->SetThreadRow(row, column, text);
    });
}

void TSearchFTPThread::Execute() {
    lastFlush_ = Clock::now();
    if (Terminated())
        return;
    client_ = std::make_unique<FtpClient>(clientSettings_);
    // The walker loads the active filter from the filter catalogue itself; a filter that is no
    // longer stored means no filter.
    filters_ = std::make_unique<TSearchFilters>();
    if (activeFilterId_ != -1 && filters_->LoadById(activeFilterId_))
        filter_ = filters_.get();
    cancelled_ = false;

    std::vector<std::optional<TSearchFTP::Server>> servers;
    if (servers_) {
        for (const auto& server : *servers_)
            servers.emplace_back(server);
    } else {
        TSearchFTP catalogue;
        for (const auto& line : listFtp_) {
            const auto id = parseId(line);
            servers.push_back(id ? catalogue.GetById(*id) : std::nullopt);
        }
    }
    for (const auto& server : servers) {
        setRow(ThreadColumn::SearchProgress, "Connecting...");
        if (Terminated())
            break;
        if (!server)
            continue; // not in the catalogue
        if (!searchServer(*server) && !Terminated())
            ErrorText = kConnectFailed;
        client_->Disconnect();
    }
    flushResults();
    client_->Disconnect();
    client_.reset();
    filters_.reset();
}

bool TSearchFTPThread::searchServer(const TSearchFTP::Server& server) {
    host_ = server.host;
    client_->SetHost(server.host);
    client_->SetUser(server.user);
    client_->SetPassword(server.password);
    setRow(ThreadColumn::Resource, "ftp://" + server.host);
    serverLost_ = false;
    if (!client_->Connect(&Token()).ok())
        return false;
    const Status walked = WalkFtpFolder("");
    flushResults();
    return walked.ok();
}

Status TSearchFTPThread::WalkFtpFolder(const std::string& path, int depth) {
    if (Terminated())
        return Status::Ok();
    if (FtpResult r = client_->ChangeFolder(path.empty() ? "/" : path); !r.ok())
        return r.status;
    // What the walk of this folder needs of its listing, and nothing more: its subfolders and
    // the files the filter and the masks take, each as a compact entry. The listing is parsed
    // line by line as it arrives, so its text and lines are gone before any subfolder is
    // walked: a listing of 59 MB used to keep about 360 MB alive on every level below it.
    std::vector<DirEntry> entries;
    TFTPListingReader reader([&](TFTPListItem& item) {
        // A name that is not one plain path part ("..", "a/b", "") is neither walked nor
        // fetched: it would climb out of the folder or walk it again. Links are neither
        // searched nor followed.
        if (!item.HasSafeName() || item.ItemType == TFTPItemType::Link)
            return;
        DirEntry entry;
        entry.isFolder = item.ItemType == TFTPItemType::Folder;
        entry.size = item.Size;
        entry.lastWrite = item.ModifiedDate;
        entry.name = std::move(item.FileName);
        if (entry.isFolder || fileTaken(entry))
            entries.push_back(std::move(entry));
    });
    if (FtpResult r = client_->ListStream([&](std::string_view bytes) { reader.Feed(bytes); },
                                          &Token());
        !r.ok()) {
        serverLost_ = serverLost_ || r.serverLost;
        return r.cancelled ? Status::Ok() : r.status;
    }
    reader.Finish(); // lines that cannot be read give no entry
    entries.shrink_to_fit();
    maybeFlush();

    for (const DirEntry& entry : entries) {
        if (Terminated())
            break;
        if (!entry.isFolder) {
            current_.ftpFileName = host_ + path + "/" + entry.name;
            current_.size = entry.size;
            current_.date = entry.lastWrite;
            current_.time = TimeOf(entry.lastWrite);
            current_.attrText.clear();
            current_.relevancy.clear();
            if (Status s = testFile(path, entry.name); !s)
                return s;
        } else if (depth + 1 < kMaxDepth) {
            // A subfolder that fails is abandoned. A server that is gone ends the walk: every
            // folder left would fail too, each only after its own time-out, and the server
            // would be reported as searched to the end.
            if (Status s = WalkFtpFolder(path + "/" + entry.name, depth + 1); !s) {
                if (serverLost_)
                    return s;
                logSkipped("ftp://" + host_ + path + "/" + entry.name, s.message());
            }
        }
    }
    return Status::Ok();
}

bool TSearchFTPThread::fileTaken(const DirEntry& file) const {
    // Every FTP mask follows the plain rule: "*.*" needs a dot, brackets hold character sets.
    // A malformed mask takes no file.
    return ferrisk::FtpFilterPasses(
               filter_, {file.size, file.lastWrite, TimeOf(file.lastWrite), {}}) &&
           MaskTest(file.name, masks_, masksInclusive_, MaskFlavour::Plain).taken;
}

bool TSearchFTPThread::FtpFilterPasses() const {
    return ferrisk::FtpFilterPasses(filter_, {current_.size, current_.date, current_.time, {}});
}

Status TSearchFTPThread::testFile(const std::string& path, const std::string& name) {
    if (searchTextGiven_) {
        // The subfolders walked since the listing moved the current folder; go back first.
        if (FtpResult r = client_->ChangeFolder(path.empty() ? "/" : path); !r.ok())
            return r.status;
        bool passes = false;
        if (Status s = fetchAndTest(name, passes); !s)
            return s;
        if (!passes)
            return Status::Ok();
    }
    addFtpResult(path);
    return Status::Ok();
}

Status TSearchFTPThread::fetchAndTest(const std::string& name, bool& passes) {
    passes = false;
    if (cancelled_)
        return Status::Ok();
    Status made;
    const auto copy = makeTemporaryCopy(made);
    if (!copy)
        return Status::Ok(); // this file cannot be tested; the others still can
    struct Remove {
        const std::string& path;
        ~Remove() { ::unlink(path.c_str()); }
    } remove{*copy};

    // A hostile server must not fill the disk through a file it lists as a few bytes.
    const FtpResult got = client_->Get(name, *copy, &Token(), AllowedCopySize(current_.size));
    if (got.cancelled) {
        cancelled_ = true; // the file is not tested, nor is any later one
        return Status::Ok();
    }
    if (!got.ok()) {
        // One unreadable or vanished file is skipped like an unreadable share file; a failure
        // of the session itself fails the folder.
        serverLost_ = serverLost_ || got.serverLost;
        if (!got.fileOnly)
            return got.status;
        logSkipped("ftp://" + current_.ftpFileName, got.status.message());
        return Status::Ok();
    }
    const ContentTestResult result = ContentTest(*copy, content_, &Token());
    passes = result.status.ok() && result.passes;
    if (passes)
        current_.relevancy = result.relevancy;
    return Status::Ok();
}

void TSearchFTPThread::logSkipped(const std::string& address, const std::string& reason) {
    if (TLogFile* log = ActivityLog())
        log->Write(SkippedEntryMessage(Manager.RunLabel(), ThreadId(), address, reason));
}

void TSearchFTPThread::addFtpResult(const std::string& path) {
    ResultRow row;
    row.filename = "ftp://" + current_.ftpFileName;
    row.size = current_.size;
    row.lastWrite = current_.date;
    row.attr = current_.attrText;
    row.relevancy = current_.relevancy;
    pending_.push_back(std::move(row));
    lastPath_ = path;
    if (pending_.size() >= kMaxBatch)
        flushResults();
    else
        maybeFlush();
}

void TSearchFTPThread::maybeFlush() {
    if (!pending_.empty() && Clock::now() - lastFlush_ >= kFlushInterval)
        flushResults();
}

void TSearchFTPThread::flushResults() {
    lastFlush_ = Clock::now();
    if (pending_.empty())
        return;
    setRow(ThreadColumn::SearchProgress, lastPath_);
    Manager.GetDispatcher().RunAndWait([this] { Manager.AddResults(*this, pending_); });
    pending_.clear();
}

} // namespace ferrisk
