// NetbiosLab: six Samba hosts in two workgroups in network namespaces of their own (started by
// tests/servers/netbios-lab.sh), shared by the tests of one process and taken down at its end.
// Header-only: the test executables are built from *_test.cpp.
#pragma once

#include "base/cancel_token.h"
#include "network/smb_network_enumerator.h"
#include "samba_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ferrisk::test {

/// Moves the calling thread into a network namespace and back. Threads and processes it starts
/// meanwhile are born inside (a run's workers and their ferrisk-smb helpers).
class ScopedNetns {
public:
    explicit ScopedNetns(const std::string& name) {
        old_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        const int target = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        entered_ = old_ >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
        if (target >= 0)
            ::close(target);
    }
    ~ScopedNetns() {
        if (entered_ && ::setns(old_, CLONE_NEWNET) != 0)
            std::abort(); // a test thread left in the lab would talk to the wrong network
        if (old_ >= 0)
            ::close(old_);
    }
    ScopedNetns(const ScopedNetns&) = delete;
    ScopedNetns& operator=(const ScopedNetns&) = delete;
    bool Entered() const { return entered_; }

private:
    int old_ = -1;
    bool entered_ = false;
};

/// Takes a lab down when the tests of the process have ended.
template <class Lab> class LabTeardown : public ::testing::Environment {
public:
    explicit LabTeardown(std::unique_ptr<Lab>& lab) : lab_(lab) {}
    void TearDown() override { lab_.reset(); }

private:
    std::unique_ptr<Lab>& lab_;
};

/// The lab of kind Lab that the tests of this process share: made with Lab::Start(error) on
/// first use and taken down when the tests have ended; null when it could not be started.
template <class Lab> Lab* LabOfThisProcess(std::string& error) {
    static std::unique_ptr<Lab> lab;
    static std::string startError;
    static bool tried = false;
    if (!tried) {
        tried = true;
        lab = Lab::Start(startError);
        ::testing::AddGlobalTestEnvironment(new LabTeardown<Lab>(lab));
    }
    error = startError;
    return lab.get();
}

/// The lab. Workgroup ALPHA holds HOSTA, HOSTB and HOSTC; BETA holds HOSTD, HOSTE and HOSTF.
class NetbiosLab {
public:
    /// Why the lab cannot run here, or empty.
    static std::string SkipReason() {
        if (std::string reason = SambaSkipReason(); !reason.empty())
            return reason;
        if (::access("/usr/sbin/nmbd", X_OK) != 0 || ::access("/usr/sbin/ip", X_OK) != 0)
            return "needs nmbd and ip (Debian packages samba and iproute2)";
        return {};
    }

    /// The lab of this process, started on first use; null when it could not be started
    /// (`error` then says why).
    static NetbiosLab* Get(std::string& error) { return LabOfThisProcess<NetbiosLab>(error); }
    /// A lab, up; null when it did not come up (`error` says why; what was started is gone).
    static std::unique_ptr<NetbiosLab> Start(std::string& error) {
        auto lab = std::unique_ptr<NetbiosLab>(new NetbiosLab());
        return lab->up(error) ? std::move(lab) : nullptr;
    }

    /// The namespace the tests run their clients in.
    std::string ClientNamespace() const { return prefix_ + "-cl"; }
    /// The workgroups as the browse list reports them and the computers of each, in order.
    const std::vector<std::pair<std::string, std::vector<std::string>>>& Browse() const {
        return browse_;
    }
    std::string Base() const { return dir_.path().string(); }

    ~NetbiosLab() { down(); }

private:
    NetbiosLab() : prefix_("fk" + std::to_string(::getpid())) {
        ::chmod(dir_.path().c_str(), 0755);
    }

    bool up(std::string& error) {
        const std::string command = ServerScript("netbios-lab.sh") + " up " + ShellQuote(Base()) +
                                    " " + prefix_ + " >" + ShellQuote(Base() + "/up.log") + " 2>&1";
        started_ = true;
        if (std::system(command.c_str()) != 0) {
            error = "the lab did not come up (see " + Base() + "/up.log)";
            return false;
        }
        // Browse lists form some half a minute after the daemons start: poll, with a deadline.
        ScopedNetns inside(ClientNamespace());
        if (!inside.Entered()) {
            error = "cannot enter the lab's client namespace";
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(150);
        while (std::chrono::steady_clock::now() < deadline) {
            if (browseComplete())
                return true;
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        error = "the lab's browse lists did not form within 150 s";
        return false;
    }

    bool browseComplete() {
        browse_.clear();
        SmbOptions options;
        options.serverTimeoutMs = 5000;
        SmbNetworkEnumerator enumerator(options);
        std::vector<NetResource> workgroups;
        if (!enumerator.Enumerate(nullptr, workgroups, nullptr) || workgroups.size() != 2)
            return false;
        for (const auto& workgroup : workgroups) {
            std::vector<NetResource> servers;
            if (!enumerator.Enumerate(&workgroup, servers, nullptr) || servers.size() != 3)
                return false;
            std::vector<std::string> names;
            for (const auto& server : servers)
                names.push_back(server.remoteName);
            browse_.emplace_back(workgroup.remoteName, names);
        }
        return true;
    }

    void down() {
        if (!started_)
            return;
        std::system((ServerScript("netbios-lab.sh") + " down " + ShellQuote(Base()) + " " +
                     prefix_ + " >/dev/null 2>&1")
                        .c_str());
        started_ = false;
    }

    TempDir dir_;
    std::string prefix_;
    bool started_ = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> browse_;
};

} // namespace ferrisk::test
