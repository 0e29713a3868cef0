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
    const std::string address = FirstIpv4Address(addresses);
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
    struct stat st {};
    const std::string path = TableFilePath(TNetworkTable::kFileName);
    const std::int64_t stamp =
        ::stat(path.c_str(), &st) == 0
            ? static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec
            : 0;
    if (stamp != storedStamp_) {
        stored_ = TNetworkTable::StoredAddresses();
        storedStamp_ = stamp;
    }
    const auto found = stored_.find(key);
    return found == stored_.end() ? std::string() : found->second;
}

} // namespace ferrisk
