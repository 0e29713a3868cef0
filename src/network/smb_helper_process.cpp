// SmbHelperProcess: spawning, talking to and ending a ferrisk-smb helper.
#include "network/smb_helper_process.h"

#include "base/helper_spawn.h"
#include "network/smb_message_reader.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPollSliceMs = 100; // how often a waiting call looks at its cancel token

std::string exitText(int status) {
    if (WIFSIGNALED(status))
        return "ferrisk-smb ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status))
        return "ferrisk-smb ended with exit code " + std::to_string(WEXITSTATUS(status));
    return "ferrisk-smb ended";
}

// A file this process may run (a folder is searchable, which access() also reports as X_OK).
bool isProgram(const std::filesystem::path& path) {
    std::error_code ec;
    return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path, ec);
}

} // namespace

std::string SmbHelperPath(const SmbOptions& options) {
    if (!options.helperPath.empty())
        return options.helperPath;
    if (const char* env = std::getenv("FERRISK_SMB_HELPER"); env && *env)
        return env;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return "ferrisk-smb";
    return SmbHelperFor(self).string();
}

std::filesystem::path SmbHelperFor(const std::filesystem::path& executable) {
    const auto folder = executable.parent_path();
    const auto beside = folder / "ferrisk-smb";
    if (isProgram(beside))
        return beside;
    // Installed, the helper is no command of its own: it lives in a private folder beside
    // bin/, which the build names relative to the programs' folder.
    const auto installed =
        (folder / FERRISK_HELPERDIR_FROM_BINDIR / "ferrisk-smb").lexically_normal();
    if (isProgram(installed))
        return installed;
    return beside;
}

SmbHelperProcess::SmbHelperProcess(SmbOptions options, bool browse)
    : options_(std::move(options)), browse_(browse) {}

SmbHelperProcess::~SmbHelperProcess() {
    if (fd_ >= 0) {
        ::close(fd_); // the helper sees the end of its input and ends
        fd_ = -1;
    }
    if (pid_ > 0) {
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno == ECHILD)) {
                pid_ = 0;
                return;
            }
            ::usleep(10000);
        }
        kill();
    }
}

bool SmbHelperProcess::start() {
    std::vector<std::string> args{SmbHelperPath(options_)};
    if (browse_)
        args.emplace_back("--browse");
    if (options_.port > 0) {
        args.emplace_back("--port");
        args.push_back(std::to_string(options_.port));
    }
    args.emplace_back("--timeout-ms");
    args.push_back(std::to_string(options_.serverTimeoutMs));
    args.emplace_back("--probe-ms");
    args.push_back(std::to_string(options_.probeTimeoutMs));
    // libsmbclient writes warnings to standard error; they are shown only when asked for.
    const char* debug = std::getenv("FERRISK_SMB_DEBUG");
    // Room for a whole read (up to 1 MiB and its frame) in the socket: the helper writes it in
    // one call and the worker takes it in a few, instead of both waking each other for every
    // 200 KiB or so.
    const SpawnedHelper helper = SpawnHelper(std::move(args), debug && *debug, 2 * 1024 * 1024);
    if (!helper.error.empty()) {
        breakWith(helper.error);
        return false;
    }
    pid_ = helper.pid;
    fd_ = helper.socket;
    return true;
}

void SmbHelperProcess::kill() {
    KillHelper(pid_, fd_);
}

void SmbHelperProcess::breakWith(std::string reason) {
    if (broken_.empty())
        broken_ = std::move(reason);
}

SmbAnswer SmbHelperProcess::Call(const std::string& request, const CancelToken* cancel,
                                 const std::function<void(SmbOp, std::string_view)>& onMessage) {
    SmbAnswer answer;
    if (broken_.empty() && fd_ < 0)
        start();
    if (!broken_.empty()) {
        answer.message = broken_;
        return answer;
    }
    auto cancelled = [&] {
        kill();
        breakWith("stopped");
        answer.kind = SmbAnswer::Cancelled;
        answer.message = "stopped";
        return answer;
    };
    auto failed = [&](std::string reason) {
        kill();
        breakWith(std::move(reason));
        answer.kind = SmbAnswer::Failed;
        answer.message = broken_;
        return answer;
    };
    auto helperEnded = [&] {
        int status = 0;
        std::string text = "ferrisk-smb ended";
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            text = exitText(status);
            pid_ = 0;
        }
        return failed(text);
    };

    std::size_t sent = 0;
    auto lastActivity = Clock::now();
    while (sent < request.size()) {
        if (IsCancelled(cancel))
            return cancelled();
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, kPollSliceMs) <= 0) {
            if (Clock::now() - lastActivity > options_.helperTimeout)
                return failed("ferrisk-smb does not take requests");
            continue;
        }
        const ssize_t n = ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return helperEnded();
        sent += static_cast<std::size_t>(n);
        lastActivity = Clock::now();
    }

    char chunk[65536];
    for (;;) {
        // Whole messages already received are handled before waiting for more.
        for (;;) {
            SmbOp op;
            std::string payload;
            const int taken = TakeSmbFrame(buffer_, op, payload);
            if (taken < 0)
                return failed("ferrisk-smb sent a malformed message");
            if (taken == 0)
                break;
            if (op == SmbOp::Done) {
                SmbMessageReader in(payload);
                answer.error = static_cast<int>(in.U32());
                answer.message = in.Text();
                answer.value = in.I64();
                if (!in.Ok())
                    return failed("ferrisk-smb sent a malformed message");
                answer.kind = SmbAnswer::Done;
                return answer;
            }
            if (onMessage)
                onMessage(op, payload);
        }
        if (IsCancelled(cancel))
            return cancelled();
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, kPollSliceMs);
        if (ready < 0 && errno != EINTR)
            return failed(std::string("cannot wait for ferrisk-smb: ") + std::strerror(errno));
        if (ready <= 0) {
            if (Clock::now() - lastActivity > options_.helperTimeout)
                return failed("ferrisk-smb did not answer within " +
                              std::to_string(options_.helperTimeout.count() / 1000) + " s");
            continue;
        }
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return helperEnded();
        buffer_.append(chunk, static_cast<std::size_t>(n));
        lastActivity = Clock::now();
    }
}

} // namespace ferrisk
