// DocumentHelperPool: the document helpers of a process, one per thread that reads a document at
// the same time, and the reading of a document's text through them.
#pragma once

#include "base/byte_source.h"
#include "base/cancel_token.h"
#include "base/status.h"
#include "documents/document_helper.h"
#include "documents/document_kind.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// Helpers started on first use and kept for the next documents: a thread takes an idle helper
/// (or starts one), reads a document with it and gives it back, so there are never more helpers
/// than threads that read documents at once. A helper that broke is dropped, not given back.
class DocumentHelperPool {
public:
    /// `program`: the helper to start (empty: DocumentHelperFor the running program).
    explicit DocumentHelperPool(std::string program = {});
    ~DocumentHelperPool();
    DocumentHelperPool(const DocumentHelperPool&) = delete;
    DocumentHelperPool& operator=(const DocumentHelperPool&) = delete;

    /// DocumentHelper::Read on a helper of this pool.
    Status Read(int fd, DocumentKind kind, const DocumentLimits& limits, const CancelToken* cancel,
                const std::function<bool(std::string_view utf8)>& sink);

    /// Helpers waiting for a document.
    std::size_t Idle() const;
    /// The process IDs of the helpers waiting for a document.
    std::vector<pid_t> IdlePids() const;

    /// The pool of the process, kept until it exits.
    static DocumentHelperPool& Shared();

private:
    std::unique_ptr<DocumentHelper> take(std::int64_t memoryBytes);
    void giveBack(std::unique_ptr<DocumentHelper> helper);

    std::string program_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<DocumentHelper>> idle_;
};

/// ReadDocumentText with the readers that parse what a document's author wrote (PDF, Office Open
/// XML, OpenDocument, RTF) in a helper of `pool` (the shared one when null), so that a hostile
/// document costs that helper and never the program: its memory, processor time and wall time
/// are limited (`limits`), and a crash or a limit fails this document with a message that says
/// so ("not searched: ..."). A local file is handed to the helper as an open descriptor; bytes
/// from a share or a server are first copied into a private temporary file. Plain text in UTF-16
/// or UTF-8 is read here, as it is cheap and safe.
Status ReadDocumentIsolated(ByteSource& source, DocumentKind kind, const DocumentLimits& limits,
                            const CancelToken* cancel,
                            const std::function<bool(std::string_view utf8)>& sink,
                            DocumentHelperPool* pool = nullptr);

} // namespace ferrisk
