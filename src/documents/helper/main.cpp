// ferrisk-docs: the helper that reads the text of documents for Ferrisk's programs, one document
// at a time, under an address-space limit, a processor-time limit per document and a lockdown
// (helper/lockdown.h). Its standard input and output are a socket to the program that started
// it: fixed-size requests with the document's descriptor come in, framed text and one closing
// answer per document go out (documents/document_helper_protocol.h). It ends when the program
// closes the socket.
#include "documents/document_helper_protocol.h"
#include "documents/document_kind.h"
#include "documents/document_text.h"
#include "documents/helper/lockdown.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#ifdef FERRISK_DOCS_TEST_HOOKS
#include <fcntl.h>
#include <vector>
#endif

namespace {

using namespace ferrisk;

constexpr int kIn = STDIN_FILENO, kOut = STDOUT_FILENO;

/// The document: reads go to the descriptor; readers that seek open it again through /proc.
class DescriptorSource : public ByteSource {
public:
    explicit DescriptorSource(int fd) : fd_(fd) {}
    ReadResult Read(std::span<char> buffer) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
            if (n >= 0)
                return {static_cast<std::size_t>(n), Status::Ok()};
            if (errno != EINTR)
                return {0, Status::Error(std::string("cannot read: ") + std::strerror(errno))};
        }
    }
    std::optional<std::int64_t> Size() const override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0)
            return std::nullopt;
        return static_cast<std::int64_t>(st.st_size);
    }
    std::optional<std::string> LocalPath() const override {
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

// The program is gone or has killed the conversation: nothing is left to do.
[[noreturn]] void Leave() {
    ::_exit(0);
}

void WriteAll(const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(kOut, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Leave();
        data += n;
        count -= static_cast<std::size_t>(n);
    }
}

void SendFrame(DocumentFrame type, std::string_view payload) {
    const std::string header =
        DocumentFrameHeader(type, static_cast<std::uint32_t>(payload.size()));
    WriteAll(header.data(), header.size());
    WriteAll(payload.data(), payload.size());
}

void SendDone(DocumentOutcome outcome, std::string_view message) {
    std::string payload(1, static_cast<char>(outcome));
    payload.append(message.substr(0, kDocumentTextFrame - 1));
    SendFrame(DocumentFrame::Done, payload);
}

/// Reads one whole request; its descriptor, when it brings one, goes to `fd`. False at the end
/// of the requests.
bool ReceiveRequest(DocumentRequest& request, int& fd) {
    fd = -1;
    auto* bytes = reinterpret_cast<char*>(&request);
    std::size_t got = 0;
    while (got < sizeof request) {
        iovec io{bytes + got, sizeof request - got};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(kIn, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int received = -1;
                std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof received);
                if (fd < 0)
                    fd = received;
                else
                    ::close(received);
            }
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

/// True once the program has asked to stop the current document.
bool StopAsked() {
    pollfd p{kIn, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    DocumentRequest request;
    int fd = -1;
    if (!ReceiveRequest(request, fd))
        Leave();
    if (fd >= 0)
        ::close(fd);
    return request.op == DocumentRequest::Stop;
}

/// The processor-time limit of the next document: its own seconds on top of those used so far.
void LimitProcessorTime(int seconds) {
    if (seconds <= 0)
        return;
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = static_cast<rlim_t>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    limit.rlim_cur = used + static_cast<rlim_t>(seconds);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max)
        limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_CPU, &limit);
}

#ifdef FERRISK_DOCS_TEST_HOOKS
} // namespace

// A sanitizer would catch the crash hook's SIGSEGV and exit with a code of its own: the test
// helper dies of the signal, as a helper without a sanitizer does.
extern "C" const char* __asan_default_options() {
    return "handle_segv=0";
}
extern "C" const char* __tsan_default_options() {
    return "handle_segv=0";
}

namespace {

// Test builds only (ferrisk-docs-test-hooks): an RTF document whose first bytes name a hook
// makes the helper misbehave on purpose, so the tests can watch the program cope.
bool TestHook(int fd) {
    char head[512] = {};
    const ssize_t n = ::pread(fd, head, sizeof head - 1, 0);
    const std::string_view text(head, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::string_view prefix = "{\\rtf1 ferrisk-test:";
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    const std::string_view hook = text.substr(prefix.size());
    if (hook.starts_with("crash-after-text")) {
        // The text the program looks for, then a crash before the program's stop is seen.
        SendFrame(DocumentFrame::Text, "the text looked for");
        ::usleep(200 * 1000);
        ::raise(SIGSEGV);
    }
    if (hook.starts_with("crash"))
        ::raise(SIGSEGV);
    if (hook.starts_with("hang"))
        for (;;)
            ::pause();
    if (hook.starts_with("allocate")) {
        std::vector<char*> blocks;
        for (;;) {
            blocks.push_back(new char[16 * 1024 * 1024]);
            std::memset(blocks.back(), 1, 16 * 1024 * 1024);
        }
    }
    if (hook.starts_with("spin"))
        for (unsigned long i = 0;; ++i)
            asm volatile("" : "+r"(i));
    if (hook.starts_with("write ")) {
        // "write PATH}": try to create PATH and to open a TCP socket, and say what happened.
        const std::string path(hook.substr(6, hook.find('}') - 6));
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        std::string said = file >= 0 ? "write allowed" : "write denied";
        if (file >= 0)
            ::close(file);
        const int tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        said += tcp >= 0 ? ", socket allowed" : ", socket denied";
        if (tcp >= 0)
            ::close(tcp);
        SendFrame(DocumentFrame::Text, said);
        SendDone(DocumentOutcome::Read, {});
        return true;
    }
    return false;
}
#endif

void ReadOne(const DocumentRequest& request, int fd) {
    if (fd < 0) {
        SendDone(DocumentOutcome::Failed, "not searched: the document helper got no document");
        return;
    }
    LimitProcessorTime(request.maxCpuSeconds);
#ifdef FERRISK_DOCS_TEST_HOOKS
    if (TestHook(fd)) {
        ::close(fd);
        return;
    }
#endif
    DocumentLimits limits;
    limits.maxExpandedBytes = request.maxExpandedBytes;
    limits.maxRatio = request.maxRatio;
    limits.maxSeconds = request.maxSeconds;
    const auto kind = static_cast<DocumentKind>(request.kind);
    DescriptorSource source(fd);
    bool stopped = false;
    Status read;
    try {
        read = ReadDocumentText(source, kind, limits, nullptr, [&](std::string_view text) {
            if (stopped || StopAsked()) {
                stopped = true;
                return false;
            }
            for (std::size_t at = 0; at < text.size(); at += kDocumentTextFrame)
                SendFrame(DocumentFrame::Text, text.substr(at, kDocumentTextFrame));
            return true;
        });
    } catch (const std::bad_alloc&) {
        // The readers may be left half-way in any state: this helper is done.
        SendDone(DocumentOutcome::OutOfMemory, {});
        ::_exit(kDocumentHelperOutOfMemoryExit);
    }
    ::close(fd);
    SendDone(read.ok() ? DocumentOutcome::Read : DocumentOutcome::Failed, read.message());
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t memoryBytes = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "--memory-bytes")
            memoryBytes = std::strtoll(argv[++i], nullptr, 10);
    std::signal(SIGPIPE, SIG_IGN);
    if (memoryBytes > 0 && kDocumentHelperMemoryLimit) {
        const rlimit limit{static_cast<rlim_t>(memoryBytes), static_cast<rlim_t>(memoryBytes)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const std::string lockdown = LockDown();
    if (const char* debug = std::getenv("FERRISK_DOCS_DEBUG"); debug && *debug)
        std::fprintf(stderr, "ferrisk-docs %d: %s\n", static_cast<int>(::getpid()),
                     lockdown.c_str());
    DocumentRequest request;
    int fd = -1;
    while (ReceiveRequest(request, fd)) {
        if (request.op == DocumentRequest::Read)
            ReadOne(request, fd);
        else if (fd >= 0)
            ::close(fd); // a Stop that came after its document was done
    }
    return 0;
}
