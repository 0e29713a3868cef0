// HostAddressBook: where to reach the computers that discovery found by name on a network where
// nothing else resolves those names (no NetBIOS name service, no DNS entry): the addresses that
// discovery learned, and those that the network tree stored in "networktable.tbl".
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ferrisk {

/// Shared by the discovery of a run (or of a tree window) and the share clients that reach its
/// computers. Safe to use from several threads.
class HostAddressBook {
public:
    /// Remembers the first IPv4 address of `addresses` for `name` (letter case ignored), or
    /// the first IPv6 address when it has none.
    void Learn(const std::string& name, const std::vector<std::string>& addresses);
    /// The address learned for `name`; else the one the network tree stored for it; else
    /// empty. The store is read again when its file has changed since the last look.
    std::string Find(const std::string& name);

private:
    std::mutex mutex_;
    std::map<std::string, std::string> learned_; // name (upper case) -> address
    std::map<std::string, std::string> stored_;
    using Stamp = std::pair<std::uint64_t, std::int64_t>; // file number, modification time
    Stamp storedStamp_{};
    bool storedRead_ = false;
};

} // namespace ferrisk
