// DocumentHelper: starting a ferrisk-docs helper, handing it a document, taking its text, and
// telling a crash, a limit, a timeout and a stop apart when it ends.
#include "documents/document_helper.h"

#include "base/helper_spawn.h"
#include "documents/document_budget.h"
#include "documents/document_helper_protocol.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollSliceMs = 100; // how often a waiting read looks at its cancel token
// A sink that has seen enough asks the helper to stop; a helper still inside a long page when
// it asks is killed after this long instead of being waited for.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

bool isProgram(const std::filesystem::path& path) {
    std::error_code ec;
    return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path, ec);
}

std::string seconds(int count) {
    return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

} // namespace

std::filesystem::path DocumentHelperFor(const std::filesystem::path& executable) {
    if (const char* env = std::getenv("FERRISK_DOCS_HELPER"); env && *env)
        return env;
    const auto folder = executable.parent_path();
    const auto beside = folder / kDocumentHelperName;
    if (isProgram(beside))
        return beside;
    const auto installed =
        (folder / FERRISK_HELPERDIR_FROM_BINDIR / kDocumentHelperName).lexically_normal();
    if (isProgram(installed))
        return installed;
    return beside;
}

DocumentHelper::DocumentHelper(std::string program, std::int64_t memoryBytes)
    : program_(std::move(program)), memoryBytes_(memoryBytes) {}

DocumentHelper::~DocumentHelper() {
    if (socket_ >= 0) {
        ::close(socket_); // an idle helper sees the end of its requests and exits
        socket_ = -1;
    }
    if (pid_ > 0) {
        for (int i = 0; i < 20; ++i) {
            const pid_t r = ::waitpid(pid_, nullptr, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD)) {
                pid_ = 0;
                return;
            }
            ::usleep(5000);
        }
        kill();
    }
}

bool DocumentHelper::start() {
    // Broken documents make the readers complain on standard error; the skip line says enough.
    const char* debug = std::getenv("FERRISK_DOCS_DEBUG");
    const SpawnedHelper helper =
        SpawnHelper({program_, "--memory-bytes", std::to_string(memoryBytes_)}, debug && *debug);
    if (!helper.error.empty()) {
        broken_ = "not searched: " + helper.error;
        return false;
    }
    pid_ = helper.pid;
    socket_ = helper.socket;
    return true;
}

void DocumentHelper::kill() {
    KillHelper(pid_, socket_);
}

Status DocumentHelper::fail(std::string reason) {
    kill();
    if (broken_.empty())
        broken_ = reason;
    return Status::Error(std::move(reason));
}

// The helper closed its socket mid-document: why it ended, from its exit status and the peak
// of its resident memory.
Status DocumentHelper::ended(const DocumentLimits& limits) {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    int status = 0;
    rusage usage{};
    pid_t r = -1;
    while (pid_ > 0 && (r = ::wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
    }
    std::string reason = "not searched: the document helper ended unexpectedly";
    if (r == pid_) {
        pid_ = 0;
        const std::int64_t peak = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
        const bool abnormal = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status));
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
            reason = "not searched: the document helper used more than " +
                     seconds(limits.maxCpuSeconds) + " of processor time";
        } else if ((WIFEXITED(status) && WEXITSTATUS(status) == kDocumentHelperOutOfMemoryExit) ||
                   (kDocumentHelperMemoryLimit && abnormal && peak * 2 >= memoryBytes_)) {
            // An allocation refused at the limit ends the readers in an abort or a crash as
            // often as in an exception; a helper that had grown to half its limit ran out.
            reason = "not searched: the document helper ran out of memory (its limit is " +
                     LimitText(memoryBytes_) + ")";
        } else if (WIFSIGNALED(status)) {
            const char* name = ::strsignal(WTERMSIG(status));
            reason = "not searched: the document helper crashed (" +
                     std::string(name ? name : "signal " + std::to_string(WTERMSIG(status))) + ")";
        } else if (WIFEXITED(status)) {
            reason = "not searched: the document helper ended with exit code " +
                     std::to_string(WEXITSTATUS(status));
        }
    }
    return fail(std::move(reason));
}

bool DocumentHelper::sendRequest(const void* request, std::size_t size, int fd) {
    iovec io{const_cast<void*>(request), size};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    // A request is a few dozen bytes into an idle socket: it goes in one call.
    ssize_t n;
    while ((n = ::sendmsg(socket_, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n == static_cast<ssize_t>(size);
}

Status DocumentHelper::Read(int fd, DocumentKind kind, const DocumentLimits& limits,
                            const CancelToken* cancel,
                            const std::function<bool(std::string_view utf8)>& sink) {
    if (broken_.empty() && socket_ < 0)
        start();
    if (!broken_.empty())
        return Status::Error(broken_);
    if (IsCancelled(cancel))
        return Status::Error(std::string(kDocumentCancelled));

    DocumentRequest request;
    request.op = DocumentRequest::Read;
    request.kind = static_cast<std::uint32_t>(kind);
    request.maxExpandedBytes = limits.maxExpandedBytes;
    request.maxRatio = limits.maxRatio;
    request.maxSeconds = limits.maxSeconds;
    request.maxCpuSeconds = limits.maxCpuSeconds;
    if (!sendRequest(&request, sizeof request, fd)) {
        // A helper that ended while it waited (killed from outside) has nothing to do with this
        // document: a new one reads it.
        kill();
        if (!start())
            return Status::Error(broken_);
        if (!sendRequest(&request, sizeof request, fd))
            return ended(limits);
    }

    const auto deadline = Clock::now() + std::chrono::seconds(limits.maxSeconds);
    Clock::time_point stopAsked{};
    bool stopping = false;
    std::string in;
    std::size_t at = 0; // the start of the first frame not handled yet
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        // Whole frames already received are handled before waiting for more.
        while (in.size() - at >= kDocumentFrameHeader) {
            std::uint32_t length = 0;
            std::memcpy(&length, in.data() + at + 1, sizeof length);
            const auto type = static_cast<DocumentFrame>(in[at]);
            if ((type != DocumentFrame::Text && type != DocumentFrame::Done) ||
                length > kDocumentTextFrame)
                return fail("not searched: the document helper sent a malformed message");
            if (in.size() - at < kDocumentFrameHeader + length)
                break;
            const std::string_view payload(in.data() + at + kDocumentFrameHeader, length);
            at += kDocumentFrameHeader + length;
            if (type == DocumentFrame::Done) {
                if (payload.empty())
                    return fail("not searched: the document helper sent a malformed message");
                // Once the sink has what it wanted, whatever ended the reading afterwards (a
                // limit the helper reached before it saw the stop) does not undo a success.
                const auto outcome = static_cast<DocumentOutcome>(payload[0]);
                if (outcome == DocumentOutcome::OutOfMemory) {
                    Status exited = ended(limits); // it exits; its status tells the same
                    return stopping ? Status::Ok() : exited;
                }
                if (stopping || outcome == DocumentOutcome::Read)
                    return Status::Ok();
                return Status::Error(std::string(payload.substr(1)));
            }
            if (!stopping && !sink(payload)) {
                stopping = true;
                stopAsked = Clock::now();
                DocumentRequest stop;
                stop.op = DocumentRequest::Stop;
                if (!sendRequest(&stop, sizeof stop, -1))
                    return ended(limits);
            }
        }
        if (at > 0 && at == in.size()) {
            in.clear();
            at = 0;
        }
        if (IsCancelled(cancel)) {
            kill();
            broken_ = "not searched: the search was stopped";
            return Status::Error(std::string(kDocumentCancelled));
        }
        const auto now = Clock::now();
        if (stopping && (now - stopAsked > kStopGrace || now >= deadline)) {
            // The sink has what it wanted: the reading is a success, the helper is not needed.
            kill();
            broken_ = "the document helper was ended";
            return Status::Ok();
        }
        if (now >= deadline)
            return fail("not searched: the document helper took longer than " +
                        seconds(limits.maxSeconds));
        pollfd p{socket_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR)
            return fail(std::string("not searched: cannot wait for the document helper: ") +
                        std::strerror(errno));
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(socket_, chunk.data(), chunk.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            Status exited = ended(limits);
            return stopping ? Status::Ok() : exited;
        }
        if (at > 0) {
            in.erase(0, at);
            at = 0;
        }
        in.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

} // namespace ferrisk
