// ModernLab: three Samba hosts set up as current networks are (SMB2 and later, no NetBIOS
// names, no browse lists), announced by WS-Discovery, mDNS or both, in network namespaces of
// their own (started by tests/servers/modern-lab.sh); shared by the tests of one process and
// taken down at its end. Header-only: the test executables are built from *_test.cpp.
#pragma once

#include "catalogues/data_folder.h"
#include "netbios_lab.h"

#include <fstream>

namespace ferrisk::test {

/// The lab: M1HOST (10.98.0.11, WS-Discovery), M2HOST (10.98.0.12, mDNS) and M3HOST
/// (10.98.0.13, both), workgroup MODERNWG; shares pub and c$ on each, private (bob, bob-pw) on
/// M1HOST. The mixed lab (MixedModernLab) adds M4HOST at fd00:98::14 only (WS-Discovery over
/// IPv6) and M5HOST (10.98.0.15), whose shares pub, docs and c$ all refuse guests; its client
/// has fd00:98::100 too.
class ModernLab {
public:
    static constexpr const char* kUser = "bob";
    static constexpr const char* kPassword = "bob-pw";

    /// Why the lab cannot run here, or empty.
    static std::string SkipReason() {
        if (std::string reason = SambaSkipReason(); !reason.empty())
            return reason;
        for (const char* program :
             {"/usr/sbin/wsdd", "/usr/sbin/avahi-daemon", "/usr/bin/avahi-browse",
              "/usr/bin/dbus-daemon", "/usr/sbin/ip"})
            if (::access(program, X_OK) != 0)
                return std::string("needs ") + program +
                       " (Debian packages wsdd, avahi-daemon, avahi-utils, dbus, iproute2)";
        return {};
    }

    /// The lab of this process, started on first use; null when it could not be started
    /// (`error` then says why).
    static ModernLab* Get(std::string& error) { return LabOfThisProcess<ModernLab>(error); }
    /// A lab, up; null when it did not come up (`error` says why; what was started is gone).
    static std::unique_ptr<ModernLab> Start(std::string& error) {
        auto lab = std::unique_ptr<ModernLab>(new ModernLab());
        return lab->up(error) ? std::move(lab) : nullptr;
    }

    /// The namespace the tests run their clients in.
    std::string ClientNamespace() const { return prefix_ + "-cl"; }
    /// The client's system bus, where its avahi-daemon answers.
    const std::string& BusAddress() const { return bus_; }

    ~ModernLab() { down(); }

protected:
    explicit ModernLab(bool mixed = false)
        : prefix_((mixed ? "fx" : "fm") + std::to_string(::getpid())), mixed_(mixed) {
        ::chmod(dir_.path().c_str(), 0755);
    }

    std::string base() const { return dir_.path().string(); }

    bool up(std::string& error) {
        started_ = true;
        const std::string command = ServerScript("modern-lab.sh") + " up " + ShellQuote(base()) +
                                    " " + prefix_ + (mixed_ ? " mixed" : "") + " >" +
                                    ShellQuote(base() + "/up.log") + " 2>&1";
        if (std::system(command.c_str()) != 0) {
            error = "the lab did not come up (see " + base() + "/up.log)";
            return false;
        }
        std::ifstream env(base() + "/client.env");
        std::string line;
        while (std::getline(env, line))
            if (line.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0)
                bus_ = line.substr(line.find('=') + 1);
        if (bus_.empty())
            error = "the lab wrote no client bus address";
        return !bus_.empty();
    }

    void down() {
        if (!started_)
            return;
        std::system((ServerScript("modern-lab.sh") + " down " + ShellQuote(base()) + " " + prefix_ +
                     " >/dev/null 2>&1")
                        .c_str());
        started_ = false;
    }

    TempDir dir_;
    std::string prefix_;
    std::string bus_;
    bool mixed_ = false;
    bool started_ = false;
};

/// The lab with M4HOST (IPv6 only) and M5HOST (every share refuses guests) beside the others.
class MixedModernLab : public ModernLab {
public:
    static MixedModernLab* Get(std::string& error) {
        return LabOfThisProcess<MixedModernLab>(error);
    }
    static std::unique_ptr<MixedModernLab> Start(std::string& error) {
        auto lab = std::unique_ptr<MixedModernLab>(new MixedModernLab());
        return lab->up(error) ? std::move(lab) : nullptr;
    }

private:
    MixedModernLab() : ModernLab(true) {}
};

/// A test inside the client namespace of `Lab` (ModernLab or MixedModernLab), with a data
/// folder of its own and the client's system bus.
template <class Lab> class InsideLab : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string reason = Lab::SkipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        std::string error;
        lab_ = Lab::Get(error);
        ASSERT_NE(lab_, nullptr) << error;
        bus_ = std::make_unique<ScopedEnv>("DBUS_SYSTEM_BUS_ADDRESS", lab_->BusAddress());
        inside_ = std::make_unique<ScopedNetns>(lab_->ClientNamespace());
        ASSERT_TRUE(inside_->Entered());
    }
    void TearDown() override { inside_.reset(); }

    Lab* lab_ = nullptr;
    std::unique_ptr<ScopedEnv> bus_;
    std::unique_ptr<ScopedNetns> inside_;
    TempDir dir_;
    ScopedEnv home_{"HOME", dir_.path().string()};
    ScopedEnv dataHome_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    std::string dataRoot_ = DataFolder::Ensure();
    std::string cliData_ = "--data-root " + ShellQuote((dir_.path() / "data").string());
};

} // namespace ferrisk::test
