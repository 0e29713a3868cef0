// The local drives of this computer: the mount points of local disk and network filesystems,
// read from the kernel's mount table (/proc/self/mountinfo), which a search of the local drives
// walks one by one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ferrisk {

/// One line of a mountinfo table, with its escaped fields decoded.
struct MountEntry {
    /// Unique identifier of the mount.
    int MountId = 0;
    /// Identifier of the mount this one is mounted on.
    int ParentId = 0;
    /// "major:minor" of the filesystem (the same for every mount of one filesystem).
    std::string Device;
    /// The folder of the filesystem that is mounted here ("/" unless it is a bind mount).
    std::string Root;
    /// Where it is mounted, as an absolute path.
    std::string MountPoint;
    /// Filesystem type, such as "ext4" or "fuse.sshfs".
    std::string FsType;
    /// Mount source, such as "/dev/sda1" or "//server/share".
    std::string Source;
};

/// How a mount is treated when the local drives are listed.
enum class MountKind : std::uint8_t {
    /// A local disk filesystem: searched as a fixed drive.
    Fixed,
    /// A network filesystem: searched as a network drive.
    Remote,
    /// A kernel or memory filesystem (proc, sysfs, tmpfs, cgroup...): never searched.
    Pseudo,
    /// Anything else (CD images, squashfs, an overlay that is not the root...): left out.
    Other,
};

/// Decodes the octal escapes ("\040" blank, "\011" tab, "\012" line feed, "\134" backslash) that
/// the kernel writes into mountinfo paths. A backslash not followed by three octal digits stays.
std::string UnescapeMountField(std::string_view field);

/// Parses the text of a mountinfo file into its entries, in file order. Lines that do not have
/// the mountinfo shape are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

/// The kind of a mount with filesystem type `fsType` at `mountPoint`. Fixed: ext2, ext3, ext4,
/// xfs, btrfs, zfs, f2fs, vfat, exfat, ntfs, ntfs3, fuseblk, and overlay when it is the root
/// "/" (a container's root). Remote: cifs, smb3, nfs, nfs4, fuse.sshfs.
MountKind MountKindOf(std::string_view fsType, std::string_view mountPoint);

/// The search roots among `mounts` (entries of one mountinfo table, in its order):
/// - only mounts that can be seen: a mount hidden by a later mount on the same mount point, or
///   lying below such a hidden mount, is left out;
/// - only mounts of kind Fixed or Remote;
/// - each folder of a filesystem once: a mount whose folder (Root) is the same as, or lies below,
///   the folder of another kept mount of the same filesystem (a bind mount, or the same
///   filesystem mounted twice) is left out, since the walk of the other mount reaches the same
///   files; of two mounts of the same folder the one whose mount point sorts first is kept;
/// - sorted by mount point, byte by byte, so "/" comes first.
std::vector<std::string> SelectLocalDrives(const std::vector<MountEntry>& mounts);

/// SelectLocalDrives() of the mountinfo table in `mountInfoText`.
std::vector<std::string> LocalDrivesFromMountInfo(std::string_view mountInfoText);

/// The local drives of this process's mount table: SelectLocalDrives() of
/// /proc/self/mountinfo, keeping only mount points that are folders (a file can be a bind-mount
/// target too). Empty when the mount table cannot be read.
std::vector<std::string> LocalDrives();

/// The entries of this process's mount table; empty when it cannot be read.
std::vector<MountEntry> ReadMountInfo();

/// True when `path` (absolute, without a trailing "/" except for the root) is the mount point
/// of any visible or hidden entry of `mounts`. A walker that stops at such folders never
/// crosses into another mount, not even a bind mount of its own filesystem.
bool IsMountPoint(std::string_view path, const std::vector<MountEntry>& mounts);

/// True when the mount that can be seen at `path` (the last entry of `mounts` with that mount
/// point) is of kind Pseudo.
bool IsPseudoMountPoint(std::string_view path, const std::vector<MountEntry>& mounts);

} // namespace ferrisk
