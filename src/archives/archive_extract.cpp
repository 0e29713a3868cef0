// Copies of single archive entries: the walker finds the entry, its bytes go to a new file.
#include "archives/archive_extract.h"

#include "archives/temp_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

std::string ExtractArchiveEntry(const ArchiveRowName& row, ByteSource& archive,
                                const std::string& localPath, const std::string& folder,
                                const CancelToken* cancel, Status& status, ArchiveLimits limits) {
    status = Status::Ok();
    if (row.entries.empty()) {
        status = Status::Error("no entry named");
        return {};
    }
    // The row name the walker gives the entry, from the archive's name as written in the row.
    std::string wanted = row.archive;
    for (const auto& entry : row.entries)
        wanted += kArchiveSeparator + entry;
    const std::string base(EntryBaseName(row.entries.back()));
    const std::string target = folder + "/" + base;
    // Deep enough to reach the entry, whatever the configuration's depth.
    limits.maxDepth = std::max(limits.maxDepth, static_cast<int>(row.entries.size()));

    CancelToken done(cancel); // set once the entry is copied: the walk ends there
    bool found = false;
    std::string skipped;
    Status failure;
    ArchiveWalker::Hooks hooks;
    hooks.entry = [&](const ArchiveEntry& entry, ByteSource* content) {
        if (found || !content || entry.rowName != wanted)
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
    hooks.asFile = [&](const ArchiveEntry& entry) { return entry.rowName == wanted; };
    hooks.skipped = [&](const std::string& rowName, const std::string& why) {
        // The entry itself, or an archive on the way to it.
        if (skipped.empty() &&
            (wanted == rowName || wanted.starts_with(rowName + kArchiveSeparator)))
            skipped = rowName + ": " + why;
    };
    ArchiveWalker walker(limits, std::move(hooks), &done);
    walker.Walk(row.archive, archive, localPath);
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
        status = Status::Error(wanted + ": no such entry in the archive");
    }
    return {};
}

} // namespace ferrisk
