// DocumentHelper: one ferrisk-docs process that reads documents for one thread at a time, with
// limits on its memory, its processor time and the wall time of each document, and killed at
// once when the run stops.
#pragma once

#include "base/cancel_token.h"
#include "base/status.h"
#include "documents/document_kind.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ferrisk {

/// The helper program: $FERRISK_DOCS_HELPER when set, else ferrisk-docs beside `executable`
/// (the build folder), else in the installation's private folder.
std::filesystem::path DocumentHelperFor(const std::filesystem::path& executable);

/// One helper process, started on the first document and kept for the next ones. Once it has
/// crashed, hit a limit, timed out or been killed, it is broken: the document it was reading
/// fails with the reason, and the caller drops the helper and starts another for the next.
class DocumentHelper {
public:
    /// `program`: the helper to start; `memoryBytes`: its address-space limit.
    DocumentHelper(std::string program, std::int64_t memoryBytes);
    /// Closes the socket (the helper ends on its own); a helper that does not end soon is killed.
    ~DocumentHelper();
    DocumentHelper(const DocumentHelper&) = delete;
    DocumentHelper& operator=(const DocumentHelper&) = delete;

    /// Streams the text of the document of `kind` open at `fd` (a seekable local file, read from
    /// its first byte) to `sink`, as ReadDocumentText does: a sink that returns false ends the
    /// reading with success. The token is looked at ten times a second: when it is set, the
    /// helper is killed and the failure's message is kDocumentCancelled. A document that takes
    /// more than `limits.maxSeconds` kills the helper too.
    Status Read(int fd, DocumentKind kind, const DocumentLimits& limits, const CancelToken* cancel,
                const std::function<bool(std::string_view utf8)>& sink);

    /// False once the helper cannot take another document.
    bool Usable() const { return broken_.empty(); }
    std::int64_t MemoryBytes() const { return memoryBytes_; }
    /// The helper's process ID, 0 when none runs.
    pid_t Pid() const { return pid_; }

private:
    bool start();
    void kill();
    Status fail(std::string reason);
    Status ended(const DocumentLimits& limits);
    bool sendRequest(const void* request, std::size_t size, int fd);

    std::string program_;
    std::int64_t memoryBytes_;
    pid_t pid_ = 0;
    int socket_ = -1;
    std::string broken_;
};

} // namespace ferrisk
