// The probe of many hosts' SMB ports at once, on loopback: a port that listens, one that
// refuses, a name nothing resolves, and a share client whose host the probe found closed.
#include "network/host_probe.h"
#include "network/smb_share_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ferrisk {
namespace {

/// A TCP port on 127.0.0.1 that listens (and is never accepted from), or that refuses once
/// closed.
class LoopbackPort {
public:
    LoopbackPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(fd_, 8) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~LoopbackPort() { Close(); }
    int Port() const { return port_; }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(HostProbe, TellsHostsThatAnswerFromThoseThatRefuseAndSkipsNamesNothingResolves) {
    LoopbackPort open;
    ASSERT_NE(open.Port(), 0);
    SmbOptions options;
    options.port = open.Port();
    options.probeTimeoutMs = 5000;
    HostProbeBook book;
    book.Set("STALE", {ETIMEDOUT, 1500}); // an earlier run's result is forgotten
    ProbeSmbHosts({"127.0.0.1", "[::1]", "no-such-host.invalid"}, options, book);
    ASSERT_TRUE(book.Find("127.0.0.1"));
    EXPECT_EQ(book.Find("127.0.0.1")->error, 0);
    EXPECT_FALSE(book.Find("no-such-host.invalid")) << "left to the walk";
    EXPECT_FALSE(book.Find("STALE"));
    // Nothing listens on ::1 (or there is no IPv6 here at all): tried, and not answering.
    ASSERT_TRUE(book.Find("[::1]"));
    EXPECT_NE(book.Find("[::1]")->error, 0);

    open.Close();
    ProbeSmbHosts({"127.0.0.1"}, options, book);
    ASSERT_TRUE(book.Find("127.0.0.1"));
    EXPECT_EQ(book.Find("127.0.0.1")->error, ECONNREFUSED);
}

TEST(HostProbe, AShareClientWhoseHostWasFoundClosedFailsWithoutAHelper) {
    LoopbackPort closed;
    const int port = closed.Port();
    closed.Close();
    SmbOptions options;
    options.port = port;
    options.helperPath = "/nonexistent/ferrisk-smb"; // a helper started would fail otherwise
    options.probes = std::make_shared<HostProbeBook>();
    ProbeSmbHosts({"127.0.0.1"}, options, *options.probes);
    SmbShareClient client(options);
    std::vector<std::string> shares;
    EXPECT_FALSE(client.EnumShares("\\\\127.0.0.1", shares, nullptr).ok());
    EXPECT_EQ(client.LastFailure().problem, TargetProblem::Unreachable);
    EXPECT_EQ(client.LastFailure().reason, "connection refused");
}

} // namespace
} // namespace ferrisk
