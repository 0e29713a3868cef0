// Tests of the local drive list: decoding mountinfo lines, the kind of each filesystem, which
// mounts become search roots (hidden, duplicate and bind mounts), and the real mount table.
#include "engine/walk/local_drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ferrisk {
namespace {

// One mountinfo line; `root` and `mountPoint` are given as the kernel writes them (escaped).
std::string Line(int id, int parent, const std::string& device, const std::string& root,
                 const std::string& mountPoint, const std::string& fsType,
                 const std::string& source = "src") {
    // The line is built as mount id, parent id, major:minor device, root, mount point, options,
    // one optional field, the "-" separator, filesystem type, source and super options. For
    // example, Line(20, 1, "8:1", "/", "/", "ext4", "/dev/sda1") gives "20 1 8:1 / / rw,relatime
    // shared:20 - ext4 /dev/sda1 rw" plus LF. The optional field reuses the id.
    return std::to_string(id) + " " + std::to_string(parent) + " " + device + " " + root + " " +
           mountPoint + " rw,relatime shared:" + std::to_string(id) + " - " + fsType + " " +
           source + " rw\n";
}

// The system part every table below starts with: the root filesystem and the usual pseudo
// filesystems.
const std::string kBase = Line(20, 1, "8:1", "/", "/", "ext4", "/dev/sda1") +
                          Line(21, 20, "0:21", "/", "/proc", "proc", "proc") +
                          Line(22, 20, "0:22", "/", "/sys", "sysfs", "sysfs") +
                          Line(23, 20, "0:6", "/", "/dev", "devtmpfs", "udev") +
                          Line(24, 23, "0:24", "/", "/dev/shm", "tmpfs", "tmpfs") +
                          Line(25, 20, "0:25", "/", "/run", "tmpfs", "tmpfs") +
                          Line(26, 22, "0:26", "/", "/sys/fs/cgroup", "cgroup2", "cgroup2");

// ---------------------------------------------------------------------------------------------
// Field decoding

struct UnescapeCase {
    // Field text exactly as it appears in mountinfo, with its backslash escapes still in place.
    std::string field;
    // Expected text after each escape has been turned into its byte.
    std::string decoded;
};

class UnescapeMountFieldTest : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeMountFieldTest, DecodesOctalEscapes) {
    EXPECT_EQ(UnescapeMountField(GetParam().field), GetParam().decoded);
}

// An escape is a backslash followed by exactly three octal digits: \040 is a space, \011 a tab,
// \012 a newline and \134 a backslash. Escapes may follow one another or end the field. Only two
// digits, a digit 8 or 9, or a lone trailing backslash leave the text untouched rather than
// failing, and empty input stays empty.
INSTANTIATE_TEST_SUITE_P(Fields, UnescapeMountFieldTest,
                         ::testing::Values(UnescapeCase{"/plain", "/plain"},
                                           UnescapeCase{"/media/My\\040Disk", "/media/My Disk"},
                                           UnescapeCase{"/a\\011b\\012c", "/a\tb\nc"},
                                           UnescapeCase{"/back\\134slash", "/back\\slash"},
                                           UnescapeCase{"/two\\040\\040blanks", "/two  blanks"},
                                           UnescapeCase{"/end\\040", "/end "},
                                           // Not an escape: stays as it is.
                                           UnescapeCase{"/short\\04", "/short\\04"},
                                           UnescapeCase{"/not\\089octal", "/not\\089octal"},
                                           UnescapeCase{"/trailing\\", "/trailing\\"},
                                           UnescapeCase{"", ""}));

// The first line carries two optional fields before "-" and the second carries none, so the type
// and source must be found after the "-" rather than at fixed positions.
TEST(ParseMountInfoTest, ReadsEveryFieldAcrossOptionalFields) {
    const std::string text =
        "36 35 98:0 /mnt1 /mnt/a\\040b rw,noatime master:1 shared:7 - ext3 /dev/root "
        "rw,errors=continue\n"
        "37 35 0:50 / /mnt/share rw - cifs //nas/Public\\040Docs rw,vers=3.0\n";
    const std::vector<MountEntry> entries = ParseMountInfo(text);
    // Both lines parse, and they come back in the order of the text.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].MountId, 36);
    EXPECT_EQ(entries[0].ParentId, 35);
    EXPECT_EQ(entries[0].Device, "98:0");
    EXPECT_EQ(entries[0].Root, "/mnt1");
    // The mount point is decoded, so \040 becomes a space.
    EXPECT_EQ(entries[0].MountPoint, "/mnt/a b");
    EXPECT_EQ(entries[0].FsType, "ext3");
    EXPECT_EQ(entries[0].Source, "/dev/root");
    // No optional fields at all.
    EXPECT_EQ(entries[1].MountPoint, "/mnt/share");
    EXPECT_EQ(entries[1].FsType, "cifs");
    // The source is decoded too, and its leading double slash is kept.
    EXPECT_EQ(entries[1].Source, "//nas/Public Docs");
}

// Bad lines are dropped one at a time instead of ending the parse: an empty line, a one-word line,
// a line without "-", a non-numeric mount id, and a mount point not starting with "/". The last
// line lacks its LF and is still read.
TEST(ParseMountInfoTest, SkipsLinesWithoutTheMountinfoShape) {
    const std::string text = "\n"
                             "garbage\n"
                             "36 35 98:0 / /mnt rw shared:1 ext4 /dev/sdb1 rw\n" // no "-"
                             "x 35 98:0 / /mnt rw - ext4 /dev/sdb1 rw\n"         // bad id
                             "38 35 98:0 / relative rw - ext4 /dev/sdb1 rw\n"    // not absolute
                             "39 35 98:0 / /ok rw - ext4 /dev/sdb1 rw";          // no final LF
    const std::vector<MountEntry> entries = ParseMountInfo(text);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].MountPoint, "/ok");
}

// ---------------------------------------------------------------------------------------------
// Filesystem kinds

struct KindCase {
    const char* fsType;
    // Among the cases below, the mount point changes the result only for overlay.
    const char* mountPoint;
    MountKind kind;
};

class MountKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(MountKindTest, SortsFilesystems) {
    // The failure message names the type and the mount point, since these cases carry no label.
    EXPECT_EQ(MountKindOf(GetParam().fsType, GetParam().mountPoint), GetParam().kind)
        << GetParam().fsType << " at " << GetParam().mountPoint;
}

// Disk and FAT/NTFS types, fuseblk included, are Fixed. cifs, smb3, nfs, nfs4 and fuse.sshfs are
// Remote. Kernel and memory filesystems and fuse.lxcfs are Pseudo, with tmpfs Pseudo even at "/".
// overlay is Fixed at "/" and Other elsewhere. Types match case-sensitively, so "EXT4" is Other,
// as are an empty type, a bare "fuse", squashfs and iso9660.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MountKindTest,
    ::testing::Values(
        KindCase{"ext2", "/boot", MountKind::Fixed}, KindCase{"ext3", "/d", MountKind::Fixed},
        KindCase{"ext4", "/", MountKind::Fixed}, KindCase{"xfs", "/srv", MountKind::Fixed},
        KindCase{"btrfs", "/home", MountKind::Fixed}, KindCase{"zfs", "/tank", MountKind::Fixed},
        KindCase{"f2fs", "/d", MountKind::Fixed}, KindCase{"vfat", "/boot/efi", MountKind::Fixed},
        KindCase{"exfat", "/media/u/S", MountKind::Fixed},
        KindCase{"ntfs", "/win", MountKind::Fixed}, KindCase{"ntfs3", "/win", MountKind::Fixed},
        KindCase{"fuseblk", "/media/u/W", MountKind::Fixed},
        KindCase{"overlay", "/", MountKind::Fixed},
        KindCase{"overlay", "/var/lib/docker/overlay2/x/merged", MountKind::Other},
        KindCase{"cifs", "/mnt/share", MountKind::Remote},
        KindCase{"smb3", "/mnt/s3", MountKind::Remote}, KindCase{"nfs", "/n", MountKind::Remote},
        KindCase{"nfs4", "/n4", MountKind::Remote},
        KindCase{"fuse.sshfs", "/home/u/remote", MountKind::Remote},
        KindCase{"proc", "/proc", MountKind::Pseudo}, KindCase{"sysfs", "/sys", MountKind::Pseudo},
        KindCase{"tmpfs", "/", MountKind::Pseudo}, KindCase{"devtmpfs", "/dev", MountKind::Pseudo},
        KindCase{"devpts", "/dev/pts", MountKind::Pseudo},
        KindCase{"cgroup", "/sys/fs/cgroup/cpu", MountKind::Pseudo},
        KindCase{"cgroup2", "/sys/fs/cgroup", MountKind::Pseudo},
        KindCase{"fuse.lxcfs", "/proc/cpuinfo", MountKind::Pseudo},
        KindCase{"squashfs", "/snap/core/1", MountKind::Other},
        KindCase{"iso9660", "/media/cdrom", MountKind::Other},
        KindCase{"fuse", "/x", MountKind::Other}, KindCase{"", "/x", MountKind::Other},
        KindCase{"EXT4", "/x", MountKind::Other}));

// ---------------------------------------------------------------------------------------------
// Which mounts become search roots

struct DrivesCase {
    // Used as the test name suffix, so gtest requires it to be unique and made only of letters,
    // digits and underscores.
    const char* label;
    std::string mountInfo;
    // Expected roots, decoded, in the order they are returned.
    std::vector<std::string> roots;
};

// Hiding follows parent ids. In HiddenByLaterMount, tmpfs 42 sits on ext4 mount 40 at the same
// /data, so 40 and its child 41 at /data/archive both vanish. In DiskOverPseudo, ext4 41 sits on
// tmpfs 40, so 41 and its child 42 stay.
class LocalDrivesTest : public ::testing::TestWithParam<DrivesCase> {};

TEST_P(LocalDrivesTest, SelectsSearchRoots) {
    // The whole vector is compared, so a wrong order, a missing root or a repeated root all fail.
    EXPECT_EQ(LocalDrivesFromMountInfo(GetParam().mountInfo), GetParam().roots);
}

// Roots come out in byte order of their decoded mount points whatever the table order: "/" first,
// and "/.snapshots" before "/home". Pseudo and Other mounts are dropped. A mount is dropped when
// its root lies, by whole path components, inside another mount's root on the same device. In
// SameFilesystemTwice, /mnt/zz is listed first, yet /mnt/aa is kept because it comes first in
// sorted order.
INSTANTIATE_TEST_SUITE_P(
    Tables, LocalDrivesTest,
    ::testing::Values(
        DrivesCase{"RootOnly", kBase, {"/"}},
        DrivesCase{"PseudoOnly",
                   Line(1, 0, "0:21", "/", "/proc", "proc") +
                       Line(2, 0, "0:22", "/", "/tmp", "tmpfs"),
                   {}},
        DrivesCase{"Empty", "", {}},
        DrivesCase{"DisksAndNetworkSorted",
                   kBase + Line(40, 20, "0:50", "/", "/mnt/share", "cifs", "//nas/pub") +
                       Line(41, 20, "0:51", "/", "/srv/nfs", "nfs4", "nas:/export") +
                       Line(42, 20, "8:17", "/", "/home", "ext4", "/dev/sdb1") +
                       Line(43, 20, "8:33", "/", "/media/u/My\\040Disk", "vfat", "/dev/sdc1") +
                       Line(44, 20, "0:52", "/", "/home/u/remote", "fuse.sshfs", "u@h:/") +
                       Line(45, 25, "0:53", "/", "/run/user/1000", "tmpfs", "tmpfs"),
                   {"/", "/home", "/home/u/remote", "/media/u/My Disk", "/mnt/share", "/srv/nfs"}},
        DrivesCase{"RootListedLastStillFirst",
                   Line(30, 29, "8:17", "/", "/data", "xfs") +
                       Line(29, 1, "8:1", "/", "/", "btrfs"),
                   {"/", "/data"}},
        DrivesCase{"ContainerOverlayRoot",
                   Line(100, 90, "0:40", "/", "/", "overlay", "overlay") +
                       Line(101, 100, "0:41", "/", "/proc", "proc") +
                       Line(102, 100, "0:42", "/", "/dev", "tmpfs") +
                       Line(103, 100, "0:43", "/", "/var/lib/inner/merged", "overlay", "overlay"),
                   {"/"}},
        // /srv/data shows a folder of the root filesystem a second time.
        DrivesCase{"BindMountOfRootFolder",
                   kBase + Line(40, 20, "8:1", "/home/u/data", "/srv/data", "ext4", "/dev/sda1"),
                   {"/"}},
        // Bound from a folder that lies below another bind mount's folder.
        DrivesCase{"BindMountBelowBindMount",
                   kBase + Line(40, 20, "8:17", "/exports", "/srv/exports", "ext4") +
                       Line(41, 20, "8:17", "/exports/team", "/srv/team", "ext4"),
                   {"/", "/srv/exports"}},
        // "/exports2" merely starts with the same letters as "/exports": a different folder.
        DrivesCase{"SimilarFolderNamesAreNotNested",
                   kBase + Line(40, 20, "8:17", "/exports", "/srv/a", "ext4") +
                       Line(41, 20, "8:17", "/exports2", "/srv/b", "ext4"),
                   {"/", "/srv/a", "/srv/b"}},
        // The same filesystem mounted twice: the first mount point in order stays.
        DrivesCase{"SameFilesystemTwice",
                   kBase + Line(40, 20, "8:17", "/", "/mnt/zz", "ext4") +
                       Line(41, 20, "8:17", "/", "/mnt/aa", "ext4"),
                   {"/", "/mnt/aa"}},
        // btrfs subvolumes: different folders of one filesystem, each mounted once.
        DrivesCase{"SubvolumesOfOneFilesystem",
                   Line(20, 1, "0:30", "/@", "/", "btrfs") +
                       Line(21, 20, "0:30", "/@home", "/home", "btrfs") +
                       Line(22, 20, "0:30", "/@snapshots", "/.snapshots", "btrfs"),
                   {"/", "/.snapshots", "/home"}},
        // A tmpfs mounted over /data hides the disk below it, and what hangs from that disk.
        DrivesCase{"HiddenByLaterMount",
                   kBase + Line(40, 20, "8:17", "/", "/data", "ext4") +
                       Line(41, 40, "8:33", "/", "/data/archive", "xfs") +
                       Line(42, 40, "0:60", "/", "/data", "tmpfs"),
                   {"/"}},
        // A disk mounted over a tmpfs is the one that can be seen, and so is what hangs from it.
        DrivesCase{"DiskOverPseudo",
                   kBase + Line(40, 20, "0:60", "/", "/data", "tmpfs") +
                       Line(41, 40, "8:17", "/", "/data", "ext4") +
                       Line(42, 41, "8:33", "/", "/data/archive", "xfs"),
                   {"/", "/data", "/data/archive"}},
        DrivesCase{"OtherKindsLeftOut",
                   kBase + Line(40, 20, "7:0", "/", "/snap/core/1", "squashfs") +
                       Line(41, 20, "11:0", "/", "/media/cdrom", "iso9660"),
                   {"/"}}),
    [](const ::testing::TestParamInfo<DrivesCase>& info) { return info.param.label; });

// Two stacks at one path each: /data has ext4 (41) over tmpfs (40), and /scratch has tmpfs (43)
// over ext4 (42).
TEST(LocalDrivesTest, MountPointsAndPseudoMountPoints) {
    const std::vector<MountEntry> mounts = ParseMountInfo(
        kBase + Line(40, 20, "0:60", "/", "/data", "tmpfs") +
        Line(41, 40, "8:17", "/", "/data", "ext4") + Line(42, 20, "8:18", "/", "/scratch", "ext4") +
        Line(43, 20, "0:61", "/", "/scratch", "tmpfs"));
    EXPECT_TRUE(IsMountPoint("/proc", mounts));
    EXPECT_TRUE(IsMountPoint("/data", mounts));
    // Only exact mount point paths count: a path inside a mount does not, and neither does a
    // shorter prefix of a mount point.
    EXPECT_FALSE(IsMountPoint("/proc/1", mounts));
    EXPECT_FALSE(IsMountPoint("/dat", mounts));

    // Pseudo means the topmost mount at that exact path is of a pseudo kind, here proc, cgroup2
    // and tmpfs; "/" is ext4, so it is not pseudo.
    EXPECT_TRUE(IsPseudoMountPoint("/proc", mounts));
    EXPECT_TRUE(IsPseudoMountPoint("/sys/fs/cgroup", mounts));
    EXPECT_TRUE(IsPseudoMountPoint("/run", mounts));
    EXPECT_FALSE(IsPseudoMountPoint("/", mounts));
    EXPECT_FALSE(IsPseudoMountPoint("/home", mounts)); // not a mount point at all
    // The mount on top decides.
    EXPECT_FALSE(IsPseudoMountPoint("/data", mounts));
    EXPECT_TRUE(IsPseudoMountPoint("/scratch", mounts));
}

// The real mount table of the machine running the tests: whatever it holds, every root must be
// an existing folder of a disk or network filesystem, listed once and in order.
TEST(LocalDrivesTest, RealMountTableGivesFoldersOfDiskFilesystems) {
    const std::vector<MountEntry> mounts = ReadMountInfo();
    // An empty table counts as a read failure, so the checks below never run on nothing.
    ASSERT_FALSE(mounts.empty()) << "/proc/self/mountinfo could not be read";
    // The roots come from a separate call that is given no table; the checks below hold them
    // against the table read just above.
    const std::vector<std::string> roots = LocalDrives();
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    // A set drops repeats, so equal sizes mean no root appears twice.
    EXPECT_EQ(std::set<std::string>(roots.begin(), roots.end()).size(), roots.size());
    for (const std::string& root : roots) {
        // Each root must exist as a folder, must have no pseudo mount on top, and must be a mount
        // point by its exact path.
        EXPECT_TRUE(std::filesystem::is_directory(root)) << root;
        EXPECT_FALSE(IsPseudoMountPoint(root, mounts)) << root;
        EXPECT_TRUE(IsMountPoint(root, mounts)) << root;
    }
}

} // namespace
} // namespace ferrisk
