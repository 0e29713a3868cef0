// A real FTP server for the integration tests: tests/servers/ftp_server.py (pyftpdlib) started
// on a free loopback port, waited for until it answers, and ended by its pid.
#pragma once

#include "catalogues/data_folder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ferrisk::test {

/// One pyftpdlib server process on 127.0.0.1.
class FtpTestServer {
public:
    struct Options {
        std::string anonRoot; ///< served to "anonymous"; empty: no anonymous log-on
        std::string user;     ///< a user with a password; empty: none
        std::string password;
        std::string home;     ///< that user's root folder
        long throttle = 0;    ///< bytes per second of every download; 0: full speed
        bool hostile = false; ///< folders named "hostile" list names that climb out
        int pad = 0;          ///< invented file lines added to the listing of "pad*" folders
        std::string hold;     ///< listings of "hold" folders wait until this file exists
        std::string tlsCert;  ///< FTPS: the server's certificate and key (PEM files); empty:
        std::string tlsKey;   ///< plain FTP
    };

    FtpTestServer() = default;
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;
    ~FtpTestServer() { Stop(); }

    /// The Python that has Debian's pyftpdlib (a python3 earlier on PATH may not see it).
    static constexpr const char* kPython = "/usr/bin/python3";

    /// Empty when the server can run here; otherwise why not (the tests then skip).
    static std::string Unavailable() {
        static const std::string why = [] {
            if (::access(kPython, X_OK) != 0)
                return std::string(kPython) + " is missing";
            const std::string check = std::string(kPython) + " -c 'import pyftpdlib' 2>/dev/null";
            if (std::system(check.c_str()) != 0)
                return std::string("pyftpdlib is not installed (python3-pyftpdlib)");
            return std::string();
        }();
        return why;
    }

    static std::string Script() {
        return (std::filesystem::path(FERRISK_FIXTURES_DIR).parent_path() / "servers" /
                "ftp_server.py")
            .string();
    }

    /// Starts the server on a free port and waits until it accepts connections. A port that
    /// another process takes in between makes the server end at once; then another is tried.
    bool Start(const Options& options, const std::filesystem::path& logFile) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            if (port_ <= 0)
                return false;
            std::vector<std::string> args = {
                kPython, Script(), "--port", std::to_string(port_), "--log", logFile.string()};
            auto add = [&](const char* flag, const std::string& value) {
                if (!value.empty()) {
                    args.push_back(flag);
                    args.push_back(value);
                }
            };
            add("--anon-root", options.anonRoot);
            add("--user", options.user);
            if (!options.user.empty()) {
                args.push_back("--password");
                args.push_back(options.password);
            }
            add("--home", options.home);
            if (options.throttle > 0)
                add("--throttle", std::to_string(options.throttle));
            if (options.hostile)
                args.push_back("--hostile");
            if (options.pad > 0)
                add("--pad", std::to_string(options.pad));
            add("--hold", options.hold);
            add("--tls-cert", options.tlsCert);
            add("--tls-key", options.tlsKey);
            pid_ = Spawn(args);
            if (pid_ <= 0)
                return false;
            if (waitUntilAnswering())
                return true;
            Stop();
        }
        return false;
    }

    /// Ends the server process (by its pid) and waits for it.
    void Stop() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    /// Starts `args` (a program path and its arguments) with standard input and output on
    /// /dev/null, and standard error too when `quiet`.
    static pid_t Spawn(const std::vector<std::string>& args, bool quiet = false) {
        // Everything the child needs is prepared before fork: it only redirects and execs.
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid != 0)
            return pid;
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        if (quiet)
            ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    int Port() const { return port_; }
    /// "127.0.0.1:PORT", as a host entry of the FTP server catalogue.
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    bool answers() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    bool waitUntilAnswering() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1; // it ended: most likely the port was taken meanwhile
                return false;
            }
            if (answers())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    pid_t pid_ = -1;
    int port_ = -1;
};

/// A test with a private data folder and one FTP server whose anonymous root is `anon()` and
/// whose user "alice" (password "secret") sees `home()`. Trees are written before Serve().
class FtpServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = FtpTestServer::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        DataFolder::Ensure();
        std::filesystem::create_directories(anon());
        std::filesystem::create_directories(home());
    }

    /// Starts the server; call after writing the files it serves.
    void Serve(long throttle = 0, bool hostile = false) {
        FtpTestServer::Options options;
        options.throttle = throttle;
        options.hostile = hostile;
        Serve(options);
    }
    /// Starts the server with `options`, serving `anon()` and `home()`.
    void Serve(FtpTestServer::Options options) {
        options.anonRoot = anon().string();
        options.user = "alice";
        options.password = "secret";
        options.home = home().string();
        ASSERT_TRUE(server.Start(options, dir.path() / "ftp-server.log"))
            << "the FTP server did not start; see " << (dir.path() / "ftp-server.log");
    }

    std::filesystem::path anon() const { return dir.path() / "srv" / "anon"; }
    std::filesystem::path home() const { return dir.path() / "srv" / "alice"; }
    /// Writes a file below the anonymous root.
    void file(const std::string& relative, const std::string& content = "x") const {
        dir.write("srv/anon/" + relative, content);
    }

    TempDir dir;
    ScopedEnv dataHome{"XDG_DATA_HOME", (dir.path() / "data").string()};
    FtpTestServer server;
};

} // namespace ferrisk::test
