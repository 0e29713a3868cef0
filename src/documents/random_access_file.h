// RandomAccessFile: a document as a local file that can be read at any offset: the local file
// itself, or a private temporary copy of bytes read from a share or a server.
#pragma once

#include "base/byte_source.h"
#include "documents/document_budget.h"

#include <cstdint>
#include <string>

namespace ferrisk {

/// A readable, seekable local file holding the whole document. A copy lives in $TMPDIR (else
/// /tmp), created with mkstemp and unlinked at once, so it is gone when the descriptor closes,
/// whatever happens to the process.
class RandomAccessFile {
public:
    RandomAccessFile() = default;
    ~RandomAccessFile();
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;

    /// Opens the local file `source` reads (ByteSource::LocalPath), or copies the bytes of
    /// `source` from its current position into a private temporary file.
    /// A copy larger than the limit of expanded bytes fails.
    Status Open(ByteSource& source, DocumentBudget& budget);

    /// The open descriptor, positioned at the start.
    int Descriptor() const { return fd_; }
    /// A path that opens the same file (/proc/self/fd/N for a copy).
    const std::string& Path() const { return path_; }
    /// The file's size in bytes.
    std::int64_t Size() const { return size_; }

private:
    Status copy(ByteSource& source, DocumentBudget& budget);

    int fd_ = -1;
    std::string path_;
    std::int64_t size_ = 0;
};

} // namespace ferrisk
