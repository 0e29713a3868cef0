// HostAddressBook: learned addresses, and the network tree's stored ones.
#include "network/host_address_book.h"

#include "catalogues/catalogue_table_setup.h"
#include "catalogues/data_folder.h"
#include "network/discovered_computer.h"
#include "network/network_table.h"

#include <sys/stat.h>

namespace ferrisk {
namespace {} // namespace

void HostAddressBook::Learn(const std::string& name, const std::vector<std::string>& addresses) {
    const std::string address = ReachableAddress(addresses);
    if (address.empty())
        return;
    std::lock_guard lock(mutex_);
    learned_[FoldAsciiLetters(name)] = address;
}

std::string HostAddressBook::Find(const std::string& name) {
    const std::string key = FoldAsciiLetters(name);
    std::lock_guard lock(mutex_);
    if (const auto found = learned_.find(key); found != learned_.end())
        return found->second;
    // Every write of the store replaces the file by a rename: a new file number, or a new
    // modification time, tells that it changed since it was read.
    struct stat st {};
    const std::string path = TableFilePath(TNetworkTable::kFileName);
    Stamp stamp{};
    if (::stat(path.c_str(), &st) == 0)
        stamp = {static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    if (!storedRead_ || stamp != storedStamp_) {
        stored_ = TNetworkTable::StoredAddresses();
        storedStamp_ = stamp;
        storedRead_ = true;
    }
    const auto found = stored_.find(key);
    return found == stored_.end() ? std::string() : found->second;
}

} // namespace ferrisk
