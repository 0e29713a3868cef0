// SambaServer: a private smbd on 127.0.0.1 for the SMB tests, started and stopped through
// tests/servers/samba-loopback.sh. Header-only: the test executables are built from *_test.cpp.
#pragma once

#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ferrisk::test {

/// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

/// Quotes a text for /bin/sh.
inline std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

/// Path of a script in tests/servers.
inline std::string ServerScript(const std::string& name) {
    return (std::filesystem::path(FERRISK_FIXTURES_DIR) / ".." / "servers" / name)
        .lexically_normal()
        .string();
}

/// Why real Samba servers cannot run here, or empty when they can.
inline std::string SambaSkipReason() {
    if (::geteuid() != 0)
        return "needs root: smbd switches to the share users and reads their files as them";
    for (const char* program : {"/usr/sbin/smbd", "/usr/bin/smbclient", "/usr/bin/smbpasswd"})
        if (::access(program, X_OK) != 0)
            return std::string("needs ") + program + " (Debian packages samba and smbclient)";
    return {};
}

/// A running smbd with the shares public (guest), secret (alice / alice-pw), admin$, print$
/// and the printer queue; stopped by pid when the object goes.
class SambaServer {
public:
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "alice-pw";
    static constexpr int kUid = 2001; // alice's uid in the server's own account files

    SambaServer() {
        // The share users (nobody, alice) must reach the share folders below the base.
        ::chmod(dir_.path().c_str(), 0755);
    }
    ~SambaServer() { Stop(); }
    SambaServer(const SambaServer&) = delete;
    SambaServer& operator=(const SambaServer&) = delete;

    /// Starts smbd on a free port; false when it did not come up.
    bool Start() {
        port_ = FreeLoopbackPort();
        std::filesystem::create_directories(base());
        started_ =
            std::system((ServerScript("samba-loopback.sh") + " start " + ShellQuote(base()) + " " +
                         std::to_string(port_) + " >" + ShellQuote(base() + "/start.log") + " 2>&1")
                            .c_str()) == 0;
        return started_;
    }
    /// Stops smbd and samba-dcerpcd (by pid); harmless when they are gone.
    void Stop() {
        if (!started_)
            return;
        std::system((ServerScript("samba-loopback.sh") + " stop " + ShellQuote(base())).c_str());
        started_ = false;
    }

    int Port() const { return port_; }
    std::string base() const { return (dir_.path() / "samba").string(); }
    /// The folder of a share: "public", "secret", "admin" or "drivers".
    std::filesystem::path Share(const std::string& folder) const {
        return dir_.path() / "samba" / "shares" / folder;
    }
    /// Writes a file below a share folder (parents created), readable by every share user.
    std::filesystem::path Write(const std::string& folder, const std::string& relative,
                                const std::string& content) const {
        const auto path = Share(folder) / relative;
        std::filesystem::create_directories(path.parent_path());
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        OwnForShare(folder, path);
        return path;
    }
    /// Creates a folder below a share folder.
    std::filesystem::path Mkdir(const std::string& folder, const std::string& relative) const {
        const auto path = Share(folder) / relative;
        std::filesystem::create_directories(path);
        OwnForShare(folder, path);
        return path;
    }
    /// Sets DOS attributes of a file of the "secret" share through smbclient as alice
    /// ("+h", "+s", "+r", "-a"...).
    bool SetMode(const std::string& relative, const std::string& mode) const {
        const std::string command = "setmode \"" + relative + "\" " + mode;
        const std::string line = "smbclient -p " + std::to_string(port_) +
                                 " //127.0.0.1/secret -U alice%alice-pw -c " + ShellQuote(command) +
                                 " >/dev/null 2>&1";
        return std::system(line.c_str()) == 0;
    }

private:
    void OwnForShare(const std::string& folder, const std::filesystem::path& path) const {
        // Every folder from the share root down to `path` must be reachable by the share user.
        for (auto p = path; p != Share(folder).parent_path() && !p.empty(); p = p.parent_path()) {
            ::chmod(p.c_str(), std::filesystem::is_directory(p) ? 0755 : 0644);
            if (folder == "secret")
                if (::chown(p.c_str(), kUid, kUid) != 0)
                    continue; // the share then refuses the file, which the test shows
        }
    }

    TempDir dir_;
    int port_ = 0;
    bool started_ = false;
};

} // namespace ferrisk::test
