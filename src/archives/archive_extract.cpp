// Copies of single archive entries: the walker finds the entry, its bytes go to a new file.
#include "archives/archive_extract.h"

#include "archives/temp_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ferrisk {
namespace {

/// Writes all of `source` to `fd`; false with `status` set on a failure.
bool writeAll(ByteSource& source, int fd, Status& status) {
    std::vector<char> block(256 * 1024);
    while (true) {
        const ReadResult read = source.Read(block);
        if (!read.status) {
            status = read.status;
            return false;
        }
        if (read.count == 0)
            return true;
        for (std::size_t done = 0; done < read.count;) {
            const ssize_t wrote = ::write(fd, block.data() + done, read.count - done);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                status =
                    Status::Error(std::string("cannot write the copy: ") + std::strerror(errno));
                return false;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
}

} // namespace

std::string MakePrivateFolder(const std::string& what, Status& status) {
    std::string name = TemporaryFolder() + "/ferrisk-" + what + "-XXXXXX";
    if (!::mkdtemp(name.data())) {
        status = Status::Error("no private folder in " + TemporaryFolder() + ": " +
                               std::strerror(errno));
        return {};
    }
    status = Status::Ok();
    return name;
}

std::string ExtractArchiveEntry(const ItemLocation& entry, ByteSource& archive,
                                const std::string& localPath, const std::string& folder,
                                const CancelToken* cancel, Status& status, ArchiveLimits limits) {
    status = Status::Ok();
    if (!entry.IsEntry()) {
        status = Status::Error("no entry named");
        return {};
    }
    const std::vector<EntryStep>& wanted = entry.entries;
    const std::string shown = ShownName(entry); // for the messages only
    const std::string target = folder + "/" + EntryCopyName(entry);
    // Deep enough to reach the entry, whatever the configuration's depth.
    limits.maxDepth = std::max(limits.maxDepth, static_cast<int>(wanted.size()));
    // The entries on the way to the wanted one: an archive there, or the entry itself.
    auto onTheWay = [&](const std::vector<EntryStep>& steps) {
        return steps.size() <= wanted.size() &&
               std::equal(steps.begin(), steps.end(), wanted.begin());
    };

    CancelToken done(cancel); // set once the entry is copied: the walk ends there
    bool found = false;
    std::string skipped;
    Status failure;
    ArchiveWalker::Hooks hooks;
    hooks.entry = [&](const ArchiveEntry& item, ByteSource* content) {
        if (found || !content || item.steps != wanted)
            return;
        found = true;
        const int fd =
            ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            failure = Status::Error("cannot create " + target + ": " + std::strerror(errno));
        } else {
            const bool wrote = writeAll(*content, fd, failure);
            if (::close(fd) != 0 && wrote)
                failure = Status::Error("cannot write " + target + ": " + std::strerror(errno));
            if (!wrote || !failure)
                ::unlink(target.c_str());
        }
        done.Cancel();
    };
    hooks.asFile = [&](const ArchiveEntry& item) { return item.steps == wanted; };
    // Only the archives on the way are opened; every other nested archive is passed over.
    hooks.descend = [&](const ArchiveEntry& item) { return onTheWay(item.steps); };
    hooks.skipped = [&](const std::string& rowName, const std::string& why) {
        // The archive itself, an archive on the way or the entry (told apart by their names).
        if (skipped.empty() &&
            (shown == rowName || shown.starts_with(rowName + kArchiveSeparator)))
            skipped = rowName + ": " + why;
    };
    ArchiveWalker walker(limits, std::move(hooks), &done);
    walker.Walk(entry.file, archive, localPath);
    if (IsCancelled(cancel)) {
        if (found && failure)
            ::unlink(target.c_str());
        status = Status::Error("cancelled");
    } else if (found && failure) {
        return target;
    } else if (found) {
        status = failure;
    } else if (!skipped.empty()) {
        status = Status::Error(skipped);
    } else {
        status = Status::Error(shown + ": no such entry in the archive");
    }
    return {};
}

} // namespace ferrisk
