// Helpers of the fault tests: a listener that takes connections and never speaks, an FTP test
// server started under an ordinary user (so that folder permissions apply to it), the processes
// of a test smbd, and one whole coordinator run with a hook on the main thread and a steady
// clock on its end. Header-only: the test executables are built from *_test.cpp.
#pragma once

#include "engine/run/event_loop_dispatcher.h"
#include "engine/run/thread_manager.h"
#include "support/thread_rows.h"
#include "ftp_test_server.h"
#include "samba_server.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ferrisk::test {

using SteadyClock = std::chrono::steady_clock;

/// A TCP server on 127.0.0.1 that accepts every connection and never sends a byte. The
/// connections stay open until the object goes, so a client waits for an answer that never
/// comes (no reset, no end of stream).
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 64) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { acceptLoop(); });
    }
    ~SilentListener() {
        stop_ = true;
        thread_.join();
        std::lock_guard lock(mutex_);
        for (const int fd : accepted_)
            ::close(fd);
        ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int Port() const { return port_; }
    /// Connections taken so far.
    int Accepted() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(accepted_.size());
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                std::lock_guard lock(mutex_);
                accepted_.push_back(client);
            }
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<int> accepted_;
    std::thread thread_;
};

/// The processes whose parent is `parent`, read from /proc.
inline std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile(entry.path() / "stat");
        // "pid (comm) state ppid ...": the command may hold blanks and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            out.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return out;
}

/// The smbd processes of a test server: the main one (its pid file) and those it started for
/// the connections. Empty when the server is not running.
inline std::vector<pid_t> SmbdProcesses(const SambaServer& server) {
    const std::string text = readFile(server.base() + "/pid/smbd.pid");
    if (text.empty())
        return {};
    const pid_t main = static_cast<pid_t>(std::stoi(text));
    std::vector<pid_t> out{main};
    for (const pid_t child : ChildrenOf(main))
        out.push_back(child);
    return out;
}

/// Sends `signal` to every smbd process of a test server.
inline void SignalSmbd(const SambaServer& server, int signal) {
    for (const pid_t pid : SmbdProcesses(server))
        ::kill(pid, signal);
}

/// tests/servers/ftp_server.py on a free loopback port, serving `root` to "anonymous",
/// optionally as the user nobody: a server running as root reads every folder whatever its
/// permission bits, so a test that takes a folder's permissions away needs an ordinary user.
class FtpServerProcess {
public:
    FtpServerProcess() = default;
    ~FtpServerProcess() { Kill(); }
    FtpServerProcess(const FtpServerProcess&) = delete;
    FtpServerProcess& operator=(const FtpServerProcess&) = delete;

    /// Starts the server and waits until it takes connections; false when it did not come up.
    bool Start(const std::filesystem::path& root, bool asNobody) {
        // nobody may not be able to read the checkout (a clone in a private folder): it runs a
        // copy of the script beside the served root, which the test opened to it, and works in
        // that root.
        std::string script = FtpTestServer::Script();
        if (asNobody) {
            const std::filesystem::path copy = root.parent_path() / "ftp_server.py";
            std::error_code ec;
            std::filesystem::copy_file(script, copy,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            std::filesystem::permissions(copy,
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read,
                                         ec);
            if (!ec)
                script = copy.string();
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreeLoopbackPort();
            const std::vector<std::string> args = {
                FtpTestServer::kPython, script, "--port", std::to_string(port_), "--anon-root",
                root.string()};
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            pid_ = ::fork();
            if (pid_ == 0) {
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
                // The server works in the served root: the test's own working folder may be one
                // that nobody cannot enter (the server then fails every log-on).
                if (asNobody && (::chdir(root.c_str()) != 0 || ::setgid(65534) != 0 ||
                                 ::setuid(65534) != 0))
                    ::_exit(126);
                ::execv(argv[0], argv.data());
                ::_exit(127);
            }
            if (pid_ < 0)
                return false;
            if (waitUntilAnswering())
                return true;
            Kill();
        }
        return false;
    }
    /// Ends the server at once (SIGKILL) and reaps it; harmless when it is gone.
    void Kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    /// Sends a signal to the server (SIGSTOP freezes it: its port still takes connections).
    void Signal(int signal) const {
        if (pid_ > 0)
            ::kill(pid_, signal);
    }
    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    bool waitUntilAnswering() {
        const auto deadline = SteadyClock::now() + std::chrono::seconds(20);
        while (SteadyClock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(port_));
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

/// Records the workers of an interactive run and calls a hook, on the main thread, when
/// the first results arrive: the worker that sent them waits until the hook has returned, so
/// whatever the hook does to the server happens in the middle of the walk.
class FaultObserver : public test::ThreadRows {
public:
    explicit FaultObserver(ResultStore& table) : ThreadRows(table) {}

    std::function<void()> onFirstResults;
    bool hookRan = false;
    int found = 0;

protected:
    void Appended(int, int count) override {
        found += count;
        if (onFirstResults && !hookRan) {
            hookRan = true;
            onFirstResults();
        }
    }
};

/// What one run gave.
struct FaultRunResult {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows; ///< per worker: Resource, Search progress, Files
    bool hookRan = false;
    bool finished = false;
    std::chrono::milliseconds total{};                  ///< Start to OnFinished
    std::optional<std::chrono::milliseconds> afterStop; ///< Stop to OnFinished

    /// The "Search progress" text of every worker row, in row order.
    std::vector<std::string> Progress() const {
        std::vector<std::string> out;
        for (const auto& row : rows)
            out.push_back(row.at(1));
        return out;
    }
};

/// Runs `manager` (its request already set, except the configuration) to its end on the
/// calling thread. `onFirstResults` runs when the first results arrive; `stopWhen` is asked on
/// the main thread at least every 100 ms and Stop is called the first time it says yes. A run
/// that has not ended after `giveUp` is stopped, so a hang fails the test instead of blocking
/// it; `finished` stays false when even that does not end it within a further minute.
inline FaultRunResult RunToTheEnd(EventLoopDispatcher& dispatcher, TThreadManager& manager,
                                  const SearchRequest& request, TConfig& config,
                                  std::function<void()> onFirstResults = {},
                                  std::function<bool()> stopWhen = {},
                                  std::chrono::seconds giveUp = std::chrono::seconds(100)) {
    ResultStore results;
    FaultObserver observer(results);
    observer.onFirstResults = std::move(onFirstResults);
    manager.SetConfig(&config);
    FaultRunResult out;
    SteadyClock::time_point end{};
    manager.OnFinished = [&](TThreadManager&, const std::string&) {
        end = SteadyClock::now();
        out.finished = true;
    };
    const auto start = SteadyClock::now();
    std::optional<SteadyClock::time_point> stoppedAt;
    manager.Start(request, observer);
    dispatcher.WaitUntil([&] {
        if (out.finished)
            return true;
        const auto now = SteadyClock::now();
        if (!stoppedAt && ((stopWhen && stopWhen()) || now - start > giveUp)) {
            stoppedAt = now;
            manager.Stop();
        }
        return stoppedAt && now - *stoppedAt > std::chrono::minutes(1);
    });
    dispatcher.RunPending();
    if (!out.finished)
        return out;
    out.total = std::chrono::duration_cast<std::chrono::milliseconds>(end - start);
    if (stoppedAt)
        out.afterStop = std::chrono::duration_cast<std::chrono::milliseconds>(end - *stoppedAt);
    for (int row = 0; row < results.Count(); ++row)
        out.names.push_back(results.Filename(row));
    for (const auto& row : observer.rows)
        out.rows.push_back(row.Cells());
    out.hookRan = observer.hookRan;
    // FERRISK_FAULT_TRACE=1 prints what each run did (for docs/RELIABILITY.md).
    if (const char* trace = std::getenv("FERRISK_FAULT_TRACE"); trace && *trace) {
        std::fprintf(stderr, "  run: %zu files, %lld ms", out.names.size(),
                     static_cast<long long>(out.total.count()));
        if (out.afterStop)
            std::fprintf(stderr, ", %lld ms after Stop",
                         static_cast<long long>(out.afterStop->count()));
        std::fprintf(stderr, "\n");
        for (const auto& row : out.rows)
            std::fprintf(stderr, "  row: %s | %s | %s\n", row[0].c_str(), row[1].c_str(),
                         row[2].c_str());
    }
    return out;
}

} // namespace ferrisk::test
