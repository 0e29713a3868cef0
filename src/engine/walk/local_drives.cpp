// The local drives of this computer, read from the kernel's mount table.
#include "engine/walk/local_drives.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <sys/stat.h>

namespace ferrisk {

namespace {

constexpr std::string_view kFixedTypes[] = {
    "ext2", "ext3", "ext4",  "xfs",  "btrfs", "zfs",
    "f2fs", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk",
};

constexpr std::string_view kRemoteTypes[] = {
    "cifs", "smb3", "nfs", "nfs4", "fuse.sshfs",
};

// Filesystems made up by the kernel or held in memory, and the FUSE filesystems that mirror
// them (lxcfs serves /proc files in containers, gvfs and the document portal serve desktop
// views of other places).
constexpr std::string_view kPseudoTypes[] = {
    "proc",       "sysfs",           "tmpfs",       "devtmpfs", "devpts",    "cgroup",
    "cgroup2",    "securityfs",      "debugfs",     "tracefs",  "pstore",    "bpf",
    "configfs",   "fusectl",         "hugetlbfs",   "mqueue",   "autofs",    "binfmt_misc",
    "efivarfs",   "rpc_pipefs",      "nsfs",        "ramfs",    "selinuxfs", "nfsd",
    "fuse.lxcfs", "fuse.gvfsd-fuse", "fuse.portal", "rootfs",   "sockfs",
};

template <std::size_t N> bool Contains(const std::string_view (&list)[N], std::string_view value) {
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) {
            ++pos;
        }
        if (pos >= line.size()) {
            break;
        }
        const std::size_t end = line.find_first_of(" \t", pos);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(pos, stop - pos));
        pos = stop;
    }
    return fields;
}

bool ParseInt(std::string_view text, int& value) {
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// True when `root` is `outer` or lies below it, comparing whole path components.
bool IsSameOrBelow(std::string_view root, std::string_view outer) {
    if (outer == "/" || root == outer) {
        return true;
    }
    return root.size() > outer.size() && root.substr(0, outer.size()) == outer &&
           root[outer.size()] == '/';
}

} // namespace

std::string UnescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && IsOctal(field[i + 1]) &&
            IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
            const int value =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (value <= 0xFF) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;

        // ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - FSTYPE SOURCE SUPEROPTIONS
        const std::vector<std::string_view> fields = SplitBlanks(line);
        if (fields.size() < 9) {
            continue;
        }
        const auto dash = std::find(fields.begin() + 6, fields.end(), std::string_view("-"));
        if (dash == fields.end() || std::distance(dash, fields.end()) < 3) {
            continue;
        }
        MountEntry entry;
        if (!ParseInt(fields[0], entry.MountId) || !ParseInt(fields[1], entry.ParentId)) {
            continue;
        }
        entry.Device = std::string(fields[2]);
        entry.Root = UnescapeMountField(fields[3]);
        entry.MountPoint = UnescapeMountField(fields[4]);
        entry.FsType = UnescapeMountField(*(dash + 1));
        entry.Source = UnescapeMountField(*(dash + 2));
        if (entry.MountPoint.empty() || entry.MountPoint.front() != '/') {
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

MountKind MountKindOf(std::string_view fsType, std::string_view mountPoint) {
    if (Contains(kFixedTypes, fsType)) {
        return MountKind::Fixed;
    }
    if (fsType == "overlay") {
        // A container's root is an overlay; other overlays are the private layers of container
        // engines, whose files are reached through the container's root or not at all.
        return mountPoint == "/" ? MountKind::Fixed : MountKind::Other;
    }
    if (Contains(kRemoteTypes, fsType)) {
        return MountKind::Remote;
    }
    if (Contains(kPseudoTypes, fsType)) {
        return MountKind::Pseudo;
    }
    return MountKind::Other;
}

std::vector<std::string> SelectLocalDrives(const std::vector<MountEntry>& mounts) {
    // The mount that can be seen at each mount point is the last one listed for it.
    std::map<std::string_view, std::size_t> top;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        top[mounts[i].MountPoint] = i;
    }
    std::map<int, std::size_t> byId;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        byId.emplace(mounts[i].MountId, i);
    }
    // A mount can be seen when it is on top at its mount point and so is every mount it hangs
    // from. A mount stacked on the same mount point hangs from the one it covers: that one is
    // covered by the chain itself and is not checked. A parent missing from the table (the
    // root's parent) ends the chain.
    auto visible = [&](std::size_t index) {
        const std::string* coveredBy = nullptr;
        for (std::size_t steps = 0; steps <= mounts.size(); ++steps) {
            const MountEntry& m = mounts[index];
            const bool stacked = coveredBy != nullptr && *coveredBy == m.MountPoint;
            if (!stacked && top.at(m.MountPoint) != index) {
                return false;
            }
            const auto parent = byId.find(m.ParentId);
            if (parent == byId.end() || parent->second == index) {
                return true;
            }
            coveredBy = &m.MountPoint;
            index = parent->second;
        }
        return false; // a cycle: the table is broken
    };

    std::vector<const MountEntry*> candidates;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const MountKind kind = MountKindOf(mounts[i].FsType, mounts[i].MountPoint);
        if ((kind == MountKind::Fixed || kind == MountKind::Remote) && visible(i)) {
            candidates.push_back(&mounts[i]);
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const MountEntry* a, const MountEntry* b) {
        return a->MountPoint < b->MountPoint;
    });

    std::vector<std::string> roots;
    for (const MountEntry* c : candidates) {
        const bool covered =
            std::any_of(candidates.begin(), candidates.end(), [c](const MountEntry* other) {
                if (other == c || other->Device != c->Device ||
                    !IsSameOrBelow(c->Root, other->Root)) {
                    return false;
                }
                // Same folder mounted twice: the first mount point in sort order stays.
                return other->Root != c->Root || other->MountPoint < c->MountPoint;
            });
        if (!covered) {
            roots.push_back(c->MountPoint);
        }
    }
    return roots;
}

std::vector<std::string> LocalDrivesFromMountInfo(std::string_view mountInfoText) {
    return SelectLocalDrives(ParseMountInfo(mountInfoText));
}

std::vector<MountEntry> ReadMountInfo() {
    // Files under /proc report a size of 0, so the table is read as a stream to its end.
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) {
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseMountInfo(text.str());
}

std::vector<std::string> LocalDrives() {
    std::vector<std::string> roots = SelectLocalDrives(ReadMountInfo());
    std::erase_if(roots, [](const std::string& root) {
        struct stat st {};
        return ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
    });
    return roots;
}

bool IsMountPoint(std::string_view path, const std::vector<MountEntry>& mounts) {
    return std::any_of(mounts.begin(), mounts.end(),
                       [path](const MountEntry& m) { return m.MountPoint == path; });
}

bool IsPseudoMountPoint(std::string_view path, const std::vector<MountEntry>& mounts) {
    for (auto it = mounts.rbegin(); it != mounts.rend(); ++it) {
        if (it->MountPoint == path) {
            return MountKindOf(it->FsType, it->MountPoint) == MountKind::Pseudo;
        }
    }
    return false;
}

} // namespace ferrisk
