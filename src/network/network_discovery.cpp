// NetworkDiscovery: the sources on threads of their own, merged at the end.
#include "network/network_discovery.h"

#include "catalogues/catalogue_table_setup.h"
#include "network/mdns_browser.h"
#include "network/smb_network_enumerator.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace ferrisk {
namespace {

using Clock = std::chrono::steady_clock;
// Run waits on `changed` in slices of this length because the caller's cancel token does not wake
// the condition variable, so a cancel is seen within about 20 ms.
constexpr auto kCancelSlice = std::chrono::milliseconds(20);

/// What the sources found so far. The sources' threads hold it too: a source that does not end
/// in time (a system bus that does not answer) finishes on its own after discovery returned.
struct Findings {
    CancelToken stop; // set at the bound, or when the caller cancels
    std::mutex mutex;
    std::condition_variable changed;
    // Source threads started and not yet ended; guarded by `mutex`, and Run stops waiting once it
    // falls to zero.
    int running = 0;
    // A workgroup's name with its servers, in the order the browse lists gave them.
    std::vector<std::pair<std::string, std::vector<NetResource>>> browse;
    std::vector<DiscoveredComputer> announced; // WS-Discovery and mDNS
};

// Runs on its own thread: it reads the top level, then the servers of each workgroup entry, and
// skips the remaining workgroups once `stop` is set.
void browseLists(const std::shared_ptr<Findings>& findings, const SmbOptions& smb) {
    SmbNetworkEnumerator enumerator(smb);
    std::vector<NetResource> top;
    enumerator.Enumerate(nullptr, top, &findings->stop);
    for (const auto& workgroup : top) {
        if (workgroup.displayType != NetResource::Domain || findings->stop.IsCancelled())
            continue;
        {
            std::lock_guard lock(findings->mutex);
            // The workgroup is pushed before its servers are read, so a workgroup still shows,
            // with no servers, when Run merges during that read.
            findings->browse.push_back({workgroup.remoteName, {}});
        }
        std::vector<NetResource> servers;
        enumerator.Enumerate(&workgroup, servers, &findings->stop);
        // `back()` is still this workgroup's entry, because no other thread pushes to `browse`.
        std::lock_guard lock(findings->mutex);
        findings->browse.back().second = std::move(servers);
    }
}

// Stable, so computers whose folded names are equal keep the order their source gave them.
std::vector<DiscoveredComputer> byName(std::vector<DiscoveredComputer> computers) {
    std::stable_sort(computers.begin(), computers.end(), [](const auto& a, const auto& b) {
        return FoldAsciiLetters(a.name) < FoldAsciiLetters(b.name);
    });
    return computers;
}

} // namespace

NetworkDiscovery::NetworkDiscovery(DiscoveryOptions options) : options_(std::move(options)) {}

ComputerList NetworkDiscovery::Run(const CancelToken* cancel) {
    // One deadline for all sources, computed once, so each stops at the same bound.
    const Clock::time_point deadline = Clock::now() + options_.bound;
    // Shared because the detached threads keep their own copies, so Findings outlives Run while a
    // late source finishes.
    auto findings = std::make_shared<Findings>();
    auto start = [&](auto work) {
        {
            std::lock_guard lock(findings->mutex);
            // Counted before the thread starts, so the wait loop cannot see zero before a source
            // has begun.
            ++findings->running;
        }
        std::thread([findings, work] {
            work(*findings);
            std::lock_guard lock(findings->mutex);
            --findings->running;
            findings->changed.notify_all();
        }).detach();
    };
    if (options_.browseLists)
        start([findings, smb = options_.smb](Findings&) { browseLists(findings, smb); });
    if (options_.useWsDiscovery)
        start([wsd = options_.wsDiscovery, deadline](Findings& f) {
            auto found = WsDiscoveryClient(wsd).Discover(deadline, &f.stop);
            std::lock_guard lock(f.mutex);
            for (auto& c : byName(std::move(found)))
                f.announced.push_back(std::move(c));
        });
    if (options_.useMdns)
        start([deadline](Findings& f) {
            auto found = MdnsBrowser().Browse(deadline, &f.stop);
            std::lock_guard lock(f.mutex);
            for (auto& c : byName(std::move(found)))
                f.announced.push_back(std::move(c));
        });

    // Held until Run returns: a source that finishes late blocks on the mutex until the merge is
    // done, and then writes into Findings that nothing reads.
    std::unique_lock lock(findings->mutex);
    while (findings->running > 0 && Clock::now() < deadline && !IsCancelled(cancel))
        findings->changed.wait_for(lock, kCancelSlice);
    findings->stop.Cancel(); // sources still at work end now; what they found stays out

    ComputerList list;
    for (const auto& [workgroup, servers] : findings->browse) {
        list.AddBrowseWorkgroup(workgroup);
        for (const auto& server : servers) {
            if (server.displayType != NetResource::Server)
                continue;
            DiscoveredComputer computer;
            computer.name = server.remoteName.starts_with("\\\\") ? server.remoteName.substr(2)
                                                                  : server.remoteName;
            computer.workgroup = workgroup;
            computer.sources = kSourceBrowseList;
            list.Add(computer);
        }
    }
    // WS-Discovery's answers before mDNS's: the order the sources were merged by.
    std::vector<DiscoveredComputer> announced = findings->announced;
    // Entries with the WS-Discovery flag sort before those without it; the sort is stable, so each
    // group keeps its by-name order.
    std::stable_sort(announced.begin(), announced.end(), [](const auto& a, const auto& b) {
        return (a.sources & kSourceWsDiscovery) > (b.sources & kSourceWsDiscovery);
    });
    for (const auto& computer : announced)
        list.Add(computer);
    return list;
}

} // namespace ferrisk
