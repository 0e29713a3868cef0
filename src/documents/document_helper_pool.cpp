// DocumentHelperPool and ReadDocumentIsolated.
#include "documents/document_helper_pool.h"

#include "documents/document_budget.h"
#include "documents/document_text.h"
#include "documents/random_access_file.h"

#include <filesystem>

namespace ferrisk {

namespace {

// Yields the target of /proc/self/exe, or an empty string when it cannot be read, since the error
// is left in `ec` rather than thrown.
std::string runningProgram() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

} // namespace

// An empty `program` is resolved here once, so every helper this pool starts runs the same
// program.
DocumentHelperPool::DocumentHelperPool(std::string program) : program_(std::move(program)) {
    if (program_.empty())
        program_ = DocumentHelperFor(runningProgram()).string();
}

DocumentHelperPool::~DocumentHelperPool() = default;

DocumentHelperPool& DocumentHelperPool::Shared() {
    // Never destroyed: worker threads may still read while the process exits; the helpers see
    // their socket close when it does and end on their own.
    static DocumentHelperPool* pool = new DocumentHelperPool();
    return *pool;
}

std::size_t DocumentHelperPool::Idle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return idle_.size();
}

std::vector<pid_t> DocumentHelperPool::IdlePids() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<pid_t> pids;
    for (const auto& helper : idle_)
        pids.push_back(helper->Pid());
    return pids;
}

// Idle helpers are tried from the most recently given back. Each one whose memory limit differs is
// dropped, and its destructor ends its process. A new helper is made outside the lock and starts
// its process on its first Read.
std::unique_ptr<DocumentHelper> DocumentHelperPool::take(std::int64_t memoryBytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!idle_.empty()) {
            std::unique_ptr<DocumentHelper> helper = std::move(idle_.back());
            idle_.pop_back();
            // A helper started with another memory limit cannot be given a larger one.
            if (helper->MemoryBytes() == memoryBytes)
                return helper;
        }
    }
    return std::make_unique<DocumentHelper>(program_, memoryBytes);
}

// A broken helper is not kept: it is destroyed here, outside the lock, and so is reaped or killed.
void DocumentHelperPool::giveBack(std::unique_ptr<DocumentHelper> helper) {
    if (!helper->Usable())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(helper));
}

Status DocumentHelperPool::Read(int fd, DocumentKind kind, const DocumentLimits& limits,
                                const CancelToken* cancel,
                                const std::function<bool(std::string_view utf8)>& sink) {
    // The helper belongs to this thread alone until it is given back, so no lock is held while it
    // reads.
    std::unique_ptr<DocumentHelper> helper = take(limits.maxMemoryBytes);
    Status read = helper->Read(fd, kind, limits, cancel, sink);
    giveBack(std::move(helper));
    return read;
}

Status ReadDocumentIsolated(ByteSource& source, DocumentKind kind, const DocumentLimits& limits,
                            const CancelToken* cancel,
                            const std::function<bool(std::string_view utf8)>& sink,
                            DocumentHelperPool* pool) {
    // These kinds never reach a helper: they are decoded in this process.
    if (kind == DocumentKind::Utf16Text || kind == DocumentKind::Utf8BomText ||
        kind == DocumentKind::None)
        return ReadDocumentText(source, kind, limits, cancel, sink);
    // The copy of a document from a share is bounded by the same limits as its reading.
    const DocumentBudget::Sink none = [](std::string_view) { return true; };
    // This budget's sink accepts everything; it only bounds the copy into the temporary file. An
    // unknown size counts as 0.
    DocumentBudget budget(limits, cancel, none, source.Size().value_or(0));
    RandomAccessFile file;
    if (Status opened = file.Open(source, budget); !opened.ok())
        return opened;
    DocumentHelperPool& helpers = pool != nullptr ? *pool : DocumentHelperPool::Shared();
    // `file` owns the descriptor and outlives the whole read.
    return helpers.Read(file.Descriptor(), kind, limits, cancel, sink);
}

} // namespace ferrisk
