// A real PostgreSQL server for the index tests: a cluster that Debian's initdb made (once, then
// copied) in a temporary folder of its own, outside the checkout, started by pg_ctl on a free
// loopback port and a socket in that folder, once per test binary; it is stopped by its pid file
// when the binary ends. PostgreSQL refuses to run as root, so a root test runs it as the user
// "postgres" (which Debian's package makes). Each test takes a fresh database of it. Header-only.
#pragma once

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glob.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ferrisk::test {

class PostgresTestServer {
public:
    /// The server of this test binary, started at the first call.
    static PostgresTestServer& Shared() {
        static PostgresTestServer server;
        return server;
    }

    /// Empty when the server runs; otherwise why it does not (the tests then fail with it).
    const std::string& Problem() const { return problem_; }

    /// A new, empty database; its connection string (socket folder, port, database, user).
    std::string NewDatabase() {
        const std::string name = "t" + std::to_string(++databases_);
        std::string output;
        if (!Sql("postgres", "CREATE DATABASE " + name + " TEMPLATE template0", &output))
            return "dbname=" + name + " host=/nonexistent"; // the open then fails, saying why
        return Conninfo(name);
    }

    /// The connection string of `database` as `user`, over the socket.
    std::string Conninfo(const std::string& database, const std::string& user = "postgres") const {
        return "host=" + dir_ + " port=" + std::to_string(port_) + " dbname=" + database +
               " user=" + user;
    }
    int Port() const { return port_; }
    const std::string& Folder() const { return dir_; }

    /// Runs `sql` in `database` as the superuser with psql; its output in `output`.
    bool Sql(const std::string& database, const std::string& sql, std::string* output = nullptr) {
        std::string text;
        const int code =
            Run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-p",
                 std::to_string(port_), "-U", "postgres", "-d", database, "-c", sql},
                false, text);
        if (output)
            *output = text;
        return code == 0;
    }

    /// Starts psql in `database` as the superuser, reading statements from the descriptor it
    /// returns (-1 when it cannot start): the session lasts until that is closed and `pid`
    /// reaped.
    int Session(const std::string& database, pid_t& pid) const {
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return -1;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            return -1;
        }
        if (pid == 0) {
            ::dup2(channel[0], 0);
            const int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            const std::string psql = bin_ + "/psql";
            const std::string port = std::to_string(port_);
            ::execl(psql.c_str(), psql.c_str(), "-X", "-q", "-h", dir_.c_str(), "-p", port.c_str(),
                    "-U", "postgres", "-d", database.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[0]);
        return channel[1];
    }

    ~PostgresTestServer() { Stop(); }
    PostgresTestServer(const PostgresTestServer&) = delete;
    PostgresTestServer& operator=(const PostgresTestServer&) = delete;

    void Stop() {
        if (!started_)
            return;
        started_ = false;
        std::string output;
        if (Run({bin_ + "/pg_ctl", "stop", "-D", dir_ + "/data", "-m", "immediate", "-w"}, true,
                output) != 0 &&
            postmaster_ > 0)
            ::kill(postmaster_, SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    PostgresTestServer() { problem_ = Start(); }

    std::string Start() {
        glob_t found{};
        if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0 &&
            found.gl_pathc > 0)
            bin_ = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path();
        ::globfree(&found);
        if (bin_.empty())
            return "the PostgreSQL server programs are missing (no /usr/lib/postgresql/*/bin/"
                   "initdb): install the Debian package postgresql (scripts/install-deps.sh)";
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (!user)
                return "no user \"postgres\" to run the PostgreSQL server as (PostgreSQL "
                       "refuses to run as root; Debian's package postgresql makes that user)";
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
        }
        char pattern[] = "/tmp/ferrisk-pg-XXXXXX";
        if (!::mkdtemp(pattern))
            return std::string("cannot make a folder for the server: ") + std::strerror(errno);
        dir_ = pattern;
        if (uid_ != 0 && ::chown(dir_.c_str(), uid_, gid_) != 0)
            return std::string("cannot give the server's folder to postgres: ") +
                   std::strerror(errno);
        std::string output;
        if (std::string made = MakeCluster(); !made.empty())
            return made;
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            port_ = FreePort();
            const std::string options = "-k " + dir_ + " -p " + std::to_string(port_) +
                                        " -c listen_addresses=127.0.0.1 -c fsync=off "
                                        "-c full_page_writes=off -c synchronous_commit=off";
            if (Run({bin_ + "/pg_ctl", "start", "-D", dir_ + "/data", "-w", "-t", "60", "-l",
                     dir_ + "/server.log", "-o", options},
                    true, output) == 0)
                started_ = true;
        }
        if (!started_) {
            std::ifstream log(dir_ + "/server.log");
            std::stringstream text;
            text << log.rdbuf();
            return "pg_ctl start failed: " + output + text.str();
        }
        std::ifstream pidFile(dir_ + "/data/postmaster.pid");
        pidFile >> postmaster_;
        return {};
    }

    /// The cluster of a test binary: a copy of one that initdb made for this PostgreSQL version
    /// and server user (kept in /tmp between test binaries, as each test is a process of its
    /// own under ctest and initdb takes seconds), made when there is none. Empty, or why not.
    std::string MakeCluster() {
        const std::string version = std::filesystem::path(bin_).parent_path().filename();
        const std::string cache =
            "/tmp/ferrisk-pg-cluster-" + version + "-" + std::to_string(uid_ ? uid_ : ::geteuid());
        const int lock =
            ::open((cache + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lock >= 0)
            ::flock(lock, LOCK_EX); // test binaries started at once make it one after the other
        std::string output;
        std::string problem;
        if (!OwnCache(cache)) {
            std::error_code ec;
            std::filesystem::remove_all(cache, ec);
            const std::string made = dir_ + "/made";
            if (Run({bin_ + "/initdb", "-D", made, "-U", "postgres", "-E", "UTF8", "--no-locale",
                     "--auth-local=trust", "--auth-host=scram-sha-256", "-N"},
                    true, output) != 0)
                problem = "initdb failed: " + output;
            else if (lock < 0 || ::mkdir(cache.c_str(), 0700) != 0 ||
                     (uid_ != 0 && ::chown(cache.c_str(), uid_, gid_) != 0) ||
                     Run({"/bin/cp", "-a", made, cache + "/data"}, true, output) != 0)
                std::filesystem::remove_all(cache, ec); // no cache: this binary's own cluster
            if (problem.empty() && !OwnCache(cache) &&
                Run({"/bin/mv", made, dir_ + "/data"}, true, output) != 0)
                problem = "cannot keep the cluster initdb made: " + output;
        }
        if (problem.empty() && !std::filesystem::exists(dir_ + "/data") &&
            Run({"/bin/cp", "-a", cache + "/data", dir_ + "/data"}, true, output) != 0)
            problem = "cannot copy the cluster: " + output;
        if (lock >= 0)
            ::close(lock); // releases the lock
        return problem;
    }

    /// Whether `cache` is a whole cluster that only the server's user (or this user) can change:
    /// a folder, not a link, of that owner, mode 0700, with its data folder.
    bool OwnCache(const std::string& cache) const {
        struct stat info {};
        return ::lstat(cache.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
               info.st_uid == (uid_ ? uid_ : ::geteuid()) && (info.st_mode & 0777) == 0700 &&
               std::filesystem::exists(cache + "/data/PG_VERSION");
    }

    static int FreePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(s);
        return port;
    }

    /// Runs `args` (as the server's user when `asServer`), its output and errors in `output`;
    /// its exit code, or -1.
    int Run(const std::vector<std::string>& args, bool asServer, std::string& output) const {
        output.clear();
        int channel[2];
        if (::pipe2(channel, O_CLOEXEC) != 0)
            return -1;
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            return -1;
        }
        if (pid == 0) {
            ::dup2(channel[1], 1);
            ::dup2(channel[1], 2);
            const int devnull = ::open("/dev/null", O_RDONLY);
            if (devnull >= 0)
                ::dup2(devnull, 0);
            if (::chdir(dir_.empty() ? "/" : dir_.c_str()) != 0)
                ::_exit(126);
            if (asServer && uid_ != 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
                ::_exit(126);
            std::vector<char*> argv;
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(channel[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string bin_;
    std::string dir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    int port_ = 0;
    pid_t postmaster_ = 0;
    bool started_ = false;
    int databases_ = 0;
    std::string problem_;
};

} // namespace ferrisk::test
