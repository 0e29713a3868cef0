// Temporary copies: mkstemp, unlink at once, write in blocks.
#include "archives/temp_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

#include <unistd.h>

namespace ferrisk {

// An unset or empty TMPDIR falls back to "/tmp"; the empty check keeps the path from becoming
// "/ferrisk-archive-XXXXXX" at the root.
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::string(folder) : std::string("/tmp");
}

int CopyToTemporaryFile(ByteSource& source, Status& status,
                        const std::function<bool()>& keepGoing) {
    std::string name = TemporaryFolder() + "/ferrisk-archive-XXXXXX";
    // mkostemp replaces the six X in place, so `name` then holds the real path for unlink;
    // O_CLOEXEC keeps spawned helpers from inheriting the copy.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        status = Status::Error("no temporary file in " + TemporaryFolder() + ": " +
                               std::strerror(errno));
        return -1;
    }
    ::unlink(name.c_str()); // gone from the folder now; the data lives as long as `fd`
    // One 256 KiB buffer is reused for every block, so memory use does not grow with the size of
    // the source.
    std::vector<char> block(256 * 1024);
    while (true) {
        // An empty `keepGoing` counts as always going on. It is asked before each read, so
        // stopping takes effect within one block.
        if (keepGoing && !keepGoing()) {
            status = Status::Error("");
            ::close(fd);
            return -1;
        }
        const ReadResult read = source.Read(block);
        if (!read.status) {
            status = read.status;
            ::close(fd);
            return -1;
        }
        // A count of 0 is the end of the data. A short read is not, so the loop keeps reading.
        if (read.count == 0)
            break;
        // write may take only part of the block, so the loop carries on from `done` until all
        // `read.count` bytes are out.
        for (std::size_t done = 0; done < read.count;) {
            const ssize_t wrote = ::write(fd, block.data() + done, read.count - done);
            // A write interrupted by a signal is retried without counting anything written.
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0) {
                status = Status::Error(std::string("cannot write a temporary copy: ") +
                                       std::strerror(errno));
                ::close(fd);
                return -1;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    // The descriptor's offset is left at the end of the copy, so reading it from the start needs a
    // seek first.
    status = Status::Ok();
    return fd;
}

} // namespace ferrisk
