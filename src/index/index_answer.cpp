// A search answered from the file index, with content tests on the files it names.
#include "index/index_answer.h"

#include "base/ascii_case.h"
#include "base/split_list.h"
#include "catalogues/config.h"
#include "catalogues/search_ftp.h"
#include "engine/match/content_test.h"
#include "engine/plan/host_names.h"
#include "engine/walk/file_byte_source.h"
#include "index/index_rows.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace ferrisk {
namespace {

constexpr std::size_t kBatch = 512;
// Rows reach the sink at most this far apart while they come, as a walk's do, so slow content
// tests still show their first answers at once.
constexpr auto kFlushInterval = std::chrono::milliseconds(50);

bool IsLocalFolder(const std::string& folder) { return folder.starts_with("/"); }

/// The configuration's list of resources as a walk applies it. As the excluding list: a folder
/// whose path holds a line is not searched (its files are not tested), and a computer whose
/// address lies in a range is not walked. As the list of the only resources searched: a share
/// folder is searched when it lies below a computer, share or folder of the list, or on a
/// computer whose address lies in a range; a local folder when it lies below a local folder of
/// the list.
class ResourceList {
public:
    explicit ResourceList(const std::vector<std::string>& lines) {
        for (const auto& line : lines) {
            if (line.empty())
                continue;
            if (line.find(';') != std::string::npos) {
                if (const auto range = ParseAddressRange(line))
                    ranges_.push_back(*range);
            } else {
                linesUpper_.push_back(AsciiUpper(line));
                if (IsLocalFolder(line))
                    localLines_.push_back(line.ends_with("/") ? line : line + "/");
            }
        }
    }

    bool Excludes(const std::string& folder) {
        if (!linesUpper_.empty()) {
            const std::string folderUpper = AsciiUpper(folder);
            for (const auto& line : linesUpper_)
                if (folderUpper.find(line) != std::string::npos)
                    return true;
        }
        return inARange(folder);
    }

    /// Whether the share folder `folder` lies below a line of the list or on a computer of one
    /// of its ranges.
    bool Takes(const std::string& folder) {
        const std::string folderUpper = AsciiUpper(folder);
        for (const auto& line : linesUpper_)
            if (folderUpper.starts_with(line.ends_with("\\") ? line : line + "\\"))
                return true;
        return inARange(folder);
    }

    /// Whether the local folder `folder` ("/a/b/") lies below a local folder of the list; local
    /// paths keep their letter case, as the disk does.
    bool TakesLocal(const std::string& folder) const {
        return std::any_of(localLines_.begin(), localLines_.end(),
                           [&](const std::string& line) { return folder.starts_with(line); });
    }

    bool empty() const { return linesUpper_.empty() && ranges_.empty(); }

    /// Its local folders, each ending in "/".
    const std::vector<std::string>& localLines() const { return localLines_; }

private:
    bool inARange(const std::string& folder) {
        if (ranges_.empty() || !folder.starts_with("\\\\"))
            return false;
        const std::string host = folder.substr(2, folder.find('\\', 2) - 2);
        auto known = addresses_.find(AsciiUpper(host));
        if (known == addresses_.end()) {
            // A name is looked up once per answer, as the walk looks up its target.
            const std::string address =
                IsDottedAddress(host) ? host : SplitResource("\\\\" + host).Address;
            known = addresses_.emplace(AsciiUpper(host), address).first;
        }
        const std::string& address = known->second;
        if (address.empty())
            return false;
        return std::any_of(ranges_.begin(), ranges_.end(),
                           [&](const AddressRange& range) { return range.Contains(address); });
    }

    std::vector<std::string> linesUpper_;
    std::vector<std::string> localLines_; // ending in "/"
    std::vector<AddressRange> ranges_;
    std::map<std::string, std::string> addresses_; // host (upper-cased) to its address
};

/// The folders local files are read beneath for the content test, each opened once an answer.
/// A file is opened below the deepest of them that holds its folder (OpenBeneath), so that
/// neither a row of the index nor a symbolic link in the folder leads the read out of it.
class LocalRoots {
public:
    explicit LocalRoots(std::vector<std::string> roots) : roots_(std::move(roots)) {}
    ~LocalRoots() {
        for (const auto& [root, fd] : opened_)
            if (fd >= 0)
                ::close(fd);
    }
    LocalRoots(const LocalRoots&) = delete;
    LocalRoots& operator=(const LocalRoots&) = delete;

    bool empty() const { return roots_.empty(); }

    /// Opens `folder` + `name` for reading beneath its root.
    Status Open(FileByteSource& file, const std::string& folder, const std::string& name) {
        const std::string* root = nullptr;
        for (const auto& candidate : roots_)
            if (FolderWithin(folder, candidate) && (!root || candidate.size() > root->size()))
                root = &candidate;
        const std::string path = folder + name;
        if (!root)
            return Status::Error("Cannot open " + path + ": it is not below a folder searched");
        auto [at, added] = opened_.try_emplace(*root, -1);
        if (added) {
            do {
                at->second = ::open(root->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            } while (at->second < 0 && errno == EINTR);
        }
        if (at->second < 0)
            return Status::Error("Cannot open the folder " + *root + ": " +
                                 std::strerror(errno));
        return file.OpenBeneath(at->second, path.substr(root->size()), path);
    }

private:
    std::vector<std::string> roots_; // each ending in "/"
    std::map<std::string, int> opened_;
};

} // namespace

IndexAnswerRequest IndexAnswerRequestFor(const SearchRequest& search, const TConfig& config) {
    IndexAnswerRequest request;
    request.search = search;
    if (config.RunFilterId() != -1)
        request.filter = static_cast<const SearchFilterValues&>(config.Filters);
    request.minSimilarity = config.MINSIMILARITY;
    request.documents = config.SEARCHDOCUMENTS;
    if (config.SEARCHOPTION == 1)
        request.only = config.ListComputers;
    if (config.SEARCHOPTION == 2)
        request.excluding = config.ListComputers;
    request.localDrives = config.SEARCHONLOCAL;
    // The servers the configuration's FTP worker walks: those of its list that are stored.
    request.ftpServers.emplace();
    if (config.SEARCHONFTP) {
        TSearchFTP catalogue;
        for (const auto& line : config.ListFtp) {
            const auto id = ListedServerId(line);
            if (const auto server = id ? catalogue.GetById(*id) : std::nullopt)
                request.ftpServers->push_back(std::string(ProtocolScheme(server->protocol)) +
                                              server->host);
        }
    }
    return request;
}

std::vector<std::string> IndexRoots(const std::vector<std::string>& resources) {
    std::vector<std::string> roots;
    for (const auto& resource : resources) {
        if (resource.empty())
            continue;
        const bool share = resource.starts_with("\\\\");
        const bool ftp = ProtocolOfAddress(resource).has_value();
        std::string root = ftp ? WithoutCredentials(resource) : resource;
        // A local folder is taken as its plain path ("/a/./b//c/.." is "/a/b/"), as a walk of
        // it is reported; the index holds no other form.
        if (root.starts_with("/"))
            root = std::filesystem::path(root).lexically_normal().string();
        const char separator = share ? '\\' : '/';
        if (root.back() != separator)
            root += separator;
        roots.push_back(std::move(root));
    }
    return roots;
}

Status AnswerFromIndex(IndexStore& store, const IndexAnswerRequest& request, RunSink& sink,
                       IndexAnswerSummary& summary, const CancelToken* cancel,
                       const std::function<void(const ResultRow&, std::int64_t)>& onAnswer) {
    summary = {};
    IndexQuery query;
    query.masks = request.search.masks;
    query.masksInclusive = request.search.masksInclusive;
    query.filter = request.filter ? &*request.filter : nullptr;
    query.within = IndexRoots(request.within);
    ContentCriteria content;
    content.searchText = TrimBlanks(request.search.searchText);
    content.textInclusive = request.search.textInclusive;
    content.fuzzy = request.search.fuzzy;
    content.minSimilarity = request.minSimilarity;
    ResourceList excluding(request.excluding);
    // The configuration's resources give way to a selection, as in a walk.
    const bool configured = request.within.empty();
    ResourceList only(configured ? request.only : std::vector<std::string>{});
    std::vector<std::string> ftpRoots;
    if (configured && request.ftpServers)
        for (const auto& server : *request.ftpServers)
            ftpRoots.push_back(server.ends_with("/") ? server : server + "/");
    // Whether a walk with the configuration would reach `folder` at all.
    const auto configurationReaches = [&](const std::string& folder) {
        if (!configured)
            return true;
        if (folder.starts_with("\\\\"))
            return only.empty() || only.Takes(folder);
        if (IsLocalFolder(folder))
            return request.localDrives || only.TakesLocal(folder);
        return !request.ftpServers ||
               std::any_of(ftpRoots.begin(), ftpRoots.end(),
                           [&](const std::string& root) { return folder.starts_with(root); });
    };
    std::string lastFolder;
    bool folderLeftOut = false;
    // Local files are read beneath the targets, or beneath the configuration's local folders
    // when only they are searched; with the local drives searched, from anywhere on the disk.
    std::vector<std::string> rootsOfLocalFiles;
    if (!configured) {
        for (const auto& root : query.within)
            if (IsLocalFolder(root))
                rootsOfLocalFiles.push_back(root);
    } else if (!request.localDrives) {
        rootsOfLocalFiles = only.localLines();
    }
    LocalRoots localRoots(std::move(rootsOfLocalFiles));

    sink.RunStarted();
    std::vector<ResultRow> batch;
    auto lastFlush = std::chrono::steady_clock::now();
    SinkAnswer answered = SinkAnswer::Continue(); // the sink's last answer; Stop ends the answer
    const auto flush = [&] {
        if (!batch.empty())
            answered = sink.RowsFound(0, batch);
        batch.clear();
        lastFlush = std::chrono::steady_clock::now();
    };
    // Whether the file passes the content test now; files that cannot be read are not answered.
    const auto contentPasses = [&](const IndexAnswer& answer, ResultRow& row) {
        ContentTestResult tested;
        const IndexedFile& file = *answer.file;
        if (IsLocalFolder(file.folder) && localRoots.empty()) {
            // Every local file is searched, as a walk of the local drives reads them.
            tested = ContentTest(row.filename, content, cancel, request.documents);
        } else if (IsLocalFolder(file.folder)) {
            FileByteSource bytes;
            if (Status opened = localRoots.Open(bytes, file.folder, file.name); !opened) {
                ++summary.contentUnreadable;
                return false;
            }
            const DocumentReading reading{row.filename, {}};
            tested = ContentTestSource(bytes, content, cancel,
                                       request.documents ? &reading : nullptr);
        } else {
            if (!request.openRemote) {
                ++summary.contentNotTested;
                return false;
            }
            DirEntry entry;
            entry.name = file.name;
            entry.size = file.size;
            entry.lastWrite = file.lastWrite;
            entry.attributes = file.attributes;
            Status opened;
            auto bytes = request.openRemote(file.folder, entry, opened, cancel);
            if (!bytes) {
                ++summary.contentUnreadable;
                return false;
            }
            const DocumentReading reading{file.name, {}};
            tested = ContentTestSource(*bytes, content, cancel,
                                       request.documents ? &reading : nullptr);
        }
        if (!tested.status) {
            if (!tested.cancelled && !IsCancelled(cancel))
                ++summary.contentUnreadable;
            return false;
        }
        row.relevancy = tested.relevancy;
        return tested.passes;
    };
    const Status searched = SearchIndex(store, query, [&](const IndexAnswer& answer) {
        if (IsCancelled(cancel) || answered.Stops())
            return false;
        if (!batch.empty() && std::chrono::steady_clock::now() - lastFlush >= kFlushInterval)
            flush();
        // Files come folder by folder: the lists are asked once a folder, not once a file.
        if (answer.file->folder != lastFolder) {
            lastFolder = answer.file->folder;
            folderLeftOut = excluding.Excludes(lastFolder) || !configurationReaches(lastFolder);
        }
        if (folderLeftOut)
            return true;
        ResultRow row = answer.row;
        if (!content.searchText.empty() && !contentPasses(answer, row))
            return true;
        ++summary.files;
        summary.bytes += row.size;
        if (summary.oldestSeen == 0 || answer.file->lastSeen < summary.oldestSeen)
            summary.oldestSeen = answer.file->lastSeen;
        if (onAnswer)
            onAnswer(row, answer.file->lastSeen);
        batch.push_back(std::move(row));
        if (batch.size() >= kBatch)
            flush();
        return true;
    });
    flush();
    RunTotals totals;
    totals.files = summary.files;
    totals.bytes = summary.bytes;
    totals.stopped = IsCancelled(cancel) || answered.Stops();
    totals.stoppedBecause = answered.Why();
    sink.RunFinished(totals);
    return searched;
}

std::string AgeText(std::int64_t seenAt, std::int64_t now) {
    const std::int64_t age = now > seenAt ? now - seenAt : 0;
    const auto words = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    if (age < 120)
        return words(age, "second");
    if (age < 2 * 3600)
        return words(age / 60, "minute");
    if (age < 2 * 86400)
        return words(age / 3600, "hour");
    return words(age / 86400, "day");
}

} // namespace ferrisk
