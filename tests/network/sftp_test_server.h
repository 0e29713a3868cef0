// A real SFTP server for the integration tests: OpenSSH's sshd on a free loopback port with a
// configuration, a host key and an authorized user key made for the test in a folder of its
// own; ended by its pid. Root only (sshd changes to the user it logs on). Header-only.
#pragma once

#include "fault_support.h"
#include "samba_server.h"
#include "support/test_support.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ferrisk::test {

class SftpTestServer {
public:
    static constexpr const char* kSshd = "/usr/sbin/sshd";
    static constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
    /// The user that logs on with a password (created once when missing, with no home and no
    /// shell: sshd lets it run the SFTP server alone).
    static constexpr const char* kPasswordUser = "ferriskftp";
    static constexpr const char* kPassword = "Sftp-Secret-42";

    /// Empty when the server can run here; otherwise why not (the tests then skip).
    static std::string Unavailable() {
        if (::geteuid() != 0)
            return "needs root: sshd changes to the user it logs on";
        for (const char* program : {kSshd, kKeygen})
            if (::access(program, X_OK) != 0)
                return std::string("needs ") + program + " (openssh-server, openssh-client)";
        return {};
    }

    /// Makes the keys and the configuration below `base` and starts sshd serving SFTP only.
    /// `base/client/.ssh/id_ed25519` is the key of root and of nothing else; point HOME at
    /// `base/client` to use it.
    explicit SftpTestServer(std::filesystem::path base) : base_(std::move(base)) {}
    ~SftpTestServer() { Kill(); }
    SftpTestServer(const SftpTestServer&) = delete;
    SftpTestServer& operator=(const SftpTestServer&) = delete;

    bool Start() {
        namespace fs = std::filesystem;
        fs::create_directories(base_ / "client" / ".ssh");
        fs::create_directories("/run/sshd"); // sshd's privilege separation folder
        const std::string key = (base_ / "client" / ".ssh" / "id_ed25519").string();
        if (!fs::exists(HostKey()) &&
            (!run(std::string(kKeygen) + " -q -t ed25519 -N '' -f " + ShellQuote(HostKey())) ||
             !run(std::string(kKeygen) + " -q -t ed25519 -N '' -f " + ShellQuote(key)) ||
             !run("cp " + ShellQuote(key + ".pub") + " " +
                  ShellQuote((base_ / "authorized_keys").string()))))
            return false;
        if (!ensurePasswordUser())
            return false;
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = FreeLoopbackPort();
            writeConfig();
            pid_ = FtpTestServer::Spawn({kSshd, "-D", "-e", "-f", (base_ / "sshd_config").string(),
                                         "-p", std::to_string(port_)},
                                        true);
            if (pid_ > 0 && waitUntilAnswering())
                return true;
            Kill();
        }
        return false;
    }

    /// Ends the server at once (SIGKILL), the sessions it started with it, and reaps it.
    void Kill() {
        if (pid_ <= 0)
            return;
        for (const pid_t child : children())
            ::kill(child, SIGKILL);
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    /// Sends `signal` to the server and to the sessions it started (SIGSTOP freezes them: the
    /// port still takes connections, nothing answers).
    void Signal(int signal) const {
        if (pid_ <= 0)
            return;
        ::kill(pid_, signal);
        for (const pid_t child : children())
            ::kill(child, signal);
    }

    int Port() const { return port_; }
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string HostKey() const { return (base_ / "host_key").string(); }
    /// HOME of a client that holds the user key (and its own known_hosts).
    std::filesystem::path ClientHome() const { return base_ / "client"; }
    std::filesystem::path KnownHosts() const { return ClientHome() / ".ssh" / "known_hosts"; }
    /// The host key's fingerprint as ssh-keygen -l shows it ("SHA256:...").
    std::string Fingerprint() const {
        const std::string out = (base_ / "fingerprint").string();
        run(std::string(kKeygen) + " -l -f " + ShellQuote(HostKey() + ".pub") + " > " +
            ShellQuote(out));
        const std::string line = readFile(out);
        const auto start = line.find("SHA256:");
        return start == std::string::npos ? std::string()
                                          : line.substr(start, line.find(' ', start) - start);
    }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

    static bool ensurePasswordUser() {
        const std::string user = kPasswordUser;
        if (!run("id " + user + " >/dev/null 2>&1") &&
            !run("useradd -M -N -d /nonexistent -s /usr/sbin/nologin " + user + " >/dev/null"))
            return false;
        return run("echo " + ShellQuote(user + ":" + kPassword) + " | chpasswd");
    }

    void writeConfig() const {
        std::ofstream config(base_ / "sshd_config");
        config << "HostKey " << HostKey() << "\n"
               << "ListenAddress 127.0.0.1\n"
               << "PidFile none\n"
               << "UsePAM no\n"
               << "PermitRootLogin prohibit-password\n"
               << "PasswordAuthentication yes\n"
               << "KbdInteractiveAuthentication no\n"
               << "PubkeyAuthentication yes\n"
               << "AuthorizedKeysFile " << (base_ / "authorized_keys").string() << "\n"
               << "StrictModes no\n"
               << "MaxAuthTries 20\n"
               << "Subsystem sftp internal-sftp\n"
               << "ForceCommand internal-sftp\n"
               << "LogLevel ERROR\n";
    }

    // The sessions sshd started, and theirs (privilege separation), from /proc.
    std::vector<pid_t> children() const {
        std::vector<pid_t> out = ChildrenOf(pid_);
        for (std::size_t i = 0; i < out.size(); ++i)
            for (const pid_t child : ChildrenOf(out[i]))
                out.push_back(child);
        return out;
    }

    // Until sshd sends its banner: a port that merely takes connections is not enough.
    bool waitUntilAnswering() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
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
            char banner[4] = {};
            const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                            ::recv(fd, banner, sizeof banner, MSG_WAITALL) == 4 &&
                            std::string(banner, 4) == "SSH-";
            ::close(fd);
            if (ok)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::filesystem::path base_;
    pid_t pid_ = -1;
    int port_ = -1;
};

} // namespace ferrisk::test
