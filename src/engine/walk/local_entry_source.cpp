// LocalEntrySource: local folder listings with POSIX calls.
#include "engine/walk/local_entry_source.h"

#include "engine/results/results_table.h"
#include "engine/walk/file_byte_source.h"
#include "engine/walk/local_drives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ferrisk {
namespace {

// Only ASCII A to Z are folded, by adding 32. Bytes of 0x80 and above, such as the parts of UTF-8
// letters, pass unchanged, so non-ASCII letters keep their case.
unsigned char lowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

TDateTime lastWriteOf(const struct stat& st) {
    // Nanoseconds are cut down to whole milliseconds, so a tv_nsec of 999'999'999 gives 999.
    return FromTimeT(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 1'000'000));
}

} // namespace

// Compares the folded bytes of the common prefix, so the shorter name comes first when that prefix
// is equal. Only names that differ just in case reach the bytewise compare, so "Abc" comes before
// "abc" because 'A' (65) is below 'a' (97).
bool NameLessIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = lowerAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = lowerAscii(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

std::uint32_t ParseDosAttribHex(const char* data, std::size_t size) {
    if (size < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X'))
        return 0;
    std::uint32_t word = 0;
    // The loop stops at index 10, so it reads at most eight hex digits and the word fits in 32
    // bits. Parsing ends at the first character that is not a hex digit, such as a terminating
    // zero.
    for (std::size_t i = 2; i < size && i < 10; ++i) {
        const char c = data[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        word = word * 16 + static_cast<std::uint32_t>(digit);
    }
    // Every other attribute bit in the word is dropped, so "0x21" gives 0x21 & kAttrArchive.
    return word & kAttrArchive;
}

// If `root` cannot be stat'ed, haveRoot_ stays false and List skips the device check, leaving
// mountPoints_ as the only bound on the walk.
LocalEntrySource::LocalEntrySource(const std::string& root) {
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) {
        rootDevice_ = st.st_dev;
        haveRoot_ = true;
    }
    for (const auto& mount : ReadMountInfo())
        mountPoints_.insert(mount.MountPoint);
    // Trailing slashes are stripped so that "/mnt/data/" matches the mount table's "/mnt/data" and
    // is erased. A root of "/" keeps its single slash.
    std::string rootPath = root;
    while (rootPath.size() > 1 && rootPath.back() == '/')
        rootPath.pop_back();
    mountPoints_.erase(rootPath); // the walk's own root may be a mount point
}

std::uint32_t LocalEntrySource::archiveBit(const std::string& path) {
    if (!xattrsSupported_)
        return 0;
    char value[64];
    // The buffer is 64 bytes, so a longer attribute value makes getxattr fail with ERANGE and the
    // file gets no archive bit.
    const ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    // Only ENOTSUP turns xattr reads off for the rest of the walk. Other errors, such as a file
    // without the attribute, give 0 for that file only.
    if (n < 0) {
        if (errno == ENOTSUP)
            xattrsSupported_ = false; // the file system keeps no such attributes: stop asking
        return 0;
    }
    return ParseDosAttribHex(value, static_cast<std::size_t>(n));
}

LocalEntrySource::~LocalEntrySource() {
    if (detailsFd_ >= 0)
        ::close(detailsFd_);
}

void LocalEntrySource::describe(const struct stat& st, DirEntry& entry) const {
    entry.lastWrite = lastWriteOf(st);
    entry.size = entry.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
    entry.attributes = entry.isFolder ? std::uint32_t{kAttrDirectory} : 0u;
    if (!entry.isFolder && !S_ISREG(st.st_mode))
        entry.attributes |= kAttrSystem;
    if (!(st.st_mode & S_IWUSR))
        entry.attributes |= kAttrReadOnly;
    if (entry.name[0] == '.')
        entry.attributes |= kAttrHidden;
}

// Cancellation ends the loop early, but the partial listing is still sorted and returned with Ok.
Status LocalEntrySource::List(const std::string& folder, std::vector<DirEntry>& entries,
                              const CancelToken* cancel) {
    entries.clear();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Status::Error("Cannot open folder " + folder + ": " + std::strerror(errno));
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return Status::Error("Cannot read folder " + folder + ": " + std::strerror(err));
    }
    while (!IsCancelled(cancel)) {
        const dirent* e = ::readdir(dir);
        if (!e)
            break;
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        DirEntry entry;
        entry.name = name;
        // Entries of a known non-folder type cost no stat here. Folders, links and DT_UNKNOWN
        // entries (which some file systems return for everything) go on to fstatat.
        if (e->d_type != DT_DIR && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) {
            // A file: its size, time and attributes are read only if the masks take it.
            entry.detailsPending = true;
            entries.push_back(std::move(entry));
            continue;
        }
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW makes a link show up as a link first. The second fstatat below then
        // follows it to see what it points at.
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished meanwhile
        if (S_ISLNK(st.st_mode)) {
            // A link to a file is that file; links to folders and broken links are left out.
            if (::fstatat(fd, name, &st, 0) != 0 || S_ISDIR(st.st_mode))
                continue;
            entry.detailsPending = true; // the archive bit is read with the details
            entries.push_back(std::move(entry));
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // `folder` must end with "/" for this lookup to match, for example "/mnt/" + "usb"
            // gives "/mnt/usb".
            if ((haveRoot_ && st.st_dev != rootDevice_) || mountPoints_.count(folder + name))
                continue; // another mount
            entry.isFolder = true;
            describe(st, entry);
        } else {
            entry.detailsPending = true;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    SortByNameIgnoringCase(entries);
    return Status::Ok();
}

bool LocalEntrySource::FillDetails(const std::string& folder, DirEntry& entry) {
    const std::string path = folder + entry.name;
    // One O_PATH descriptor is kept for the latest folder, so calls for files of the same folder
    // reuse it. If open fails, detailsFolder_ is still set, so later calls for that folder stat
    // the full path without retrying the open.
    if (folder != detailsFolder_) {
        if (detailsFd_ >= 0)
            ::close(detailsFd_);
        detailsFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        detailsFolder_ = folder;
    }
    struct stat st {};
    // stat follows a link to a file, so the link shows the file's size and time.
    const int statted = detailsFd_ >= 0 ? ::fstatat(detailsFd_, entry.name.c_str(), &st, 0)
                                        : ::stat(path.c_str(), &st);
    if (statted != 0)
        return false;
    describe(st, entry);
    // Only regular files are asked for the archive bit, which avoids xattr reads on devices,
    // sockets and FIFOs.
    if (S_ISREG(st.st_mode))
        entry.attributes |= archiveBit(path);
    entry.detailsPending = false;
    return true;
}

void SortByNameIgnoringCase(std::vector<DirEntry>& entries) {
    // Compare precomputed lower-case keys: cheaper than folding inside every comparison.
    std::vector<std::pair<std::string, std::size_t>> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        keys[i].first = entries[i].name;
        for (char& c : keys[i].first)
            c = static_cast<char>(lowerAscii(static_cast<unsigned char>(c)));
        keys[i].second = i;
    }
    // Comparing whole folded keys gives the same order as NameLessIgnoringCase. A prefix sorts
    // first, and names whose folded keys are equal are ordered bytewise by their original form.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return entries[a.second].name < entries[b.second].name;
    });
    std::vector<DirEntry> sorted;
    sorted.reserve(entries.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(entries[key.second]));
    entries = std::move(sorted);
}

std::unique_ptr<ByteSource> LocalEntrySource::Open(const std::string& path, Status& status) {
    auto source = std::make_unique<FileByteSource>();
    // `status` is set in every case; the result is nullptr exactly when opening failed.
    status = source->Open(path);
    if (!status)
        return nullptr;
    return source;
}

} // namespace ferrisk
