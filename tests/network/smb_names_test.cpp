// Share paths and names: which server-reported names may become path components, how share
// paths split, how typed share targets become the "\\" form, and how share types are read.
#include "network/share_info.h"
#include "network/smb_names.h"

#include "base/ip_literal.h"
#include "network/smb_share_client.h"

#include <gtest/gtest.h>

namespace ferrisk {
namespace {

// IsSafeSmbName accepts a name only if it is non-empty, is not "." or "..", and holds no
// backslash, slash or control character such as tab, newline, DEL or NUL. Spaces, "%", ";", "$"
// and non-ASCII letters are all accepted.
TEST(SmbNames, OnlyNamesThatStayOnePathComponentAreSafe) {
    struct Case {
        std::string name;
        // The NUL case is built with an explicit length of 5, so the string keeps its embedded
        // zero byte instead of stopping at it.
        bool safe;
    } cases[] = {
        {"report.txt", true},   {".hidden", true},  {"C$", true},
        {"a b%c;d", true},      {"Zürich", true},   {"", false},
        {".", false},           {"..", false},      {"..\\x", false},
        {"a\\b", false},        {"a/b", false},     {"tab\there", false},
        {"line\nbreak", false}, {"del\x7f", false}, {std::string("nul\0x", 5), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSafeSmbName(c.name), c.safe) << c.name;
}

// SplitSmbPath needs two leading backslashes and a host name. A trailing backslash or a doubled
// one between folders is dropped, so "\\\\PC1\\Docs\\\\a\\" gives rest "a". A ".." anywhere
// refuses the whole path.
TEST(SmbNames, SplitsSharePathsIntoHostShareAndFolders) {
    struct Case {
        std::string path;
        bool ok;
        std::string host, share, rest;
    } cases[] = {
        {"\\\\PC1", true, "PC1", "", ""},
        {"\\\\PC1\\", true, "PC1", "", ""},
        {"\\\\PC1\\C$", true, "PC1", "C$", ""},
        {"\\\\10.0.0.5\\Docs\\a\\b c\\", true, "10.0.0.5", "Docs", "a\\b c"},
        {"\\\\PC1\\Docs\\\\a\\", true, "PC1", "Docs", "a"},
        {"\\\\PC1\\Docs\\..\\x", false, "", "", ""},
        {"\\\\", false, "", "", ""},
        {"/local/path", false, "", "", ""},
        {"\\single", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SmbPathParts parts;
        EXPECT_EQ(SplitSmbPath(c.path, parts), c.ok) << c.path;
        // For a refused path the fields of parts are not checked, so nothing is claimed about what
        // they hold.
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.host, c.host) << c.path;
        EXPECT_EQ(parts.share, c.share) << c.path;
        EXPECT_EQ(parts.Rest(), c.rest) << c.path;
    }
}

TEST(SmbNames, TypedShareTargetsBecomeTheBackslashForm) {
    struct Case {
        std::string typed;
        std::string unc; // empty: refused
    } cases[] = {
        {"\\\\HOST", "\\\\HOST"},
        {"\\\\HOST\\", "\\\\HOST"},
        {"\\\\HOST\\SHARE\\dir\\", "\\\\HOST\\SHARE\\dir"},
        {"//HOST/SHARE/dir", "\\\\HOST\\SHARE\\dir"},
        {"//192.168.0.5/C$", "\\\\192.168.0.5\\C$"},
        {"smb://HOST/SHARE/my%20dir/", "\\\\HOST\\SHARE\\my dir"},
        {"smb://HOST", "\\\\HOST"},
        {"smb://HOST/100%25", "\\\\HOST\\100%"},
        {"smb://user@HOST/SHARE", ""}, // no credentials on the command line
        {"smb://user:pw@HOST/SHARE", ""},
        {"smb://HOST:4445/SHARE", ""},  // the port has --smb-port
        {"smb://HOST/SHARE/%2", ""},    // broken escape
        {"smb://HOST/SHARE/a%5Cb", ""}, // an escaped backslash would be a second folder
        {"smb://HOST/SHARE/%2E%2E/x", ""},
        {"//HOST/SHARE/../etc", ""},
        {"smb://", ""},
        {"\\\\", ""},
        {"//HOST/SH\tARE", ""},
        // IPv6 addresses: in brackets as typed, bracketed when bare, a zone decoded.
        {"\\\\[fd00::11]\\share1", "\\\\[fd00::11]\\share1"},
        {"\\\\fd00::11\\share1", "\\\\[fd00::11]\\share1"},
        {"//[fd00::11]/share1/dir", "\\\\[fd00::11]\\share1\\dir"},
        {"smb://[fd00::11]/share1", "\\\\[fd00::11]\\share1"},
        {"smb://[fe80::1%25eth0]/s", "\\\\[fe80::1%eth0]\\s"},
        {"smb://fd00--11.ipv6-literal.net/s", "\\\\fd00--11.ipv6-literal.net\\s"},
        {"smb://[fd00::11]:445/share1", ""}, // a port after the brackets
        {"smb://[fd00::11/share1", ""},
        {"\\\\[not-an-address]\\s", ""},
        {"\\\\[fd00::11\\s", ""},
        {"\\\\pc:445\\s", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto unc = ShareTargetToUnc(c.typed, error);
        // A refusal must return no value and also fill error with a non-empty reason, so the
        // caller always has text to show.
        if (c.unc.empty()) {
            EXPECT_FALSE(unc) << c.typed << " gave " << unc.value_or("");
            EXPECT_NE(error, "") << c.typed;
        } else {
            // This is ASSERT, not EXPECT: a missing value must end the case before *unc is read on
            // the next line.
            ASSERT_TRUE(unc) << c.typed << ": " << error;
            EXPECT_EQ(*unc, c.unc) << c.typed;
        }
    }
}

// Ipv6OfHost reads a bracketed address, with an optional zone, or an ipv6-literal.net name in
// which each "-" stands for ":" and "s" for "%". Letter case is kept as given. A bare address, an
// IPv4 address in brackets, an empty zone, a zone with "/" or a malformed address gives no value.
TEST(SmbNames, IpV6HostPartsGiveTheirAddress) {
    struct Case {
        std::string host;
        std::string address; // empty: no IPv6 address
    } cases[] = {
        {"[fd00::11]", "fd00::11"},
        {"[FD00::11]", "FD00::11"},
        {"[::1]", "::1"},
        {"[fe80::1%eth0]", "fe80::1%eth0"},
        {"fd00--11.ipv6-literal.net", "fd00::11"},
        {"FD00--11.IPV6-LITERAL.NET", "FD00::11"},
        {"fe80--1seth0.ipv6-literal.net", "fe80::1%eth0"},
        {"fd00::11", ""}, // bare: a path would read the colons as a port
        {"[192.168.0.5]", ""},
        {"[fd00::11%]", ""},
        {"[fd00::11%a/b]", ""},
        {"[fd00:::11]", ""},
        {"pc.ipv6-literal.net", ""},
        {"PC1", ""},
    };
    // value_or("") turns "no address" into the empty expected string.
    for (const auto& c : cases)
        EXPECT_EQ(Ipv6OfHost(c.host).value_or(""), c.address) << c.host;
    EXPECT_EQ(Ipv6LiteralNetName("fd00::11"), "fd00--11.ipv6-literal.net");
    // Ipv6LiteralNetName goes the other way. The loop below checks the round trip, including a
    // trailing "::" and a zone.
    EXPECT_EQ(Ipv6LiteralNetName("fe80::1%eth0"), "fe80--1seth0.ipv6-literal.net");
    // What the helper hands libsmbclient comes back to the same address.
    for (const char* address : {"fd00::11", "::1", "fe80::a:b%eth0", "2001:db8::"})
        EXPECT_EQ(Ipv6OfHost(Ipv6LiteralNetName(address)).value_or(""), address);
}

// C$, ADMIN$ and IPC$ get kShareSpecial on top of their type bit. print$ stays a plain disk share
// in either case, and so does an ordinary name like "Public".
TEST(SmbNames, ShareTypesCarryTheSpecialFlagForAdministrativeShares) {
    // libsmbclient's entry types: 3 file share, 4 printer, 5 communication device, 6 IPC.
    struct Case {
        // smbcType is the raw libsmbclient entry number listed above.
        unsigned smbcType;
        std::string name;
        std::int32_t type;
    } cases[] = {
        {3, "Public", kShareDisk},
        {3, "C$", kShareDisk | kShareSpecial},
        {3, "ADMIN$", kShareDisk | kShareSpecial},
        {3, "print$", kShareDisk},
        {3, "PRINT$", kShareDisk},
        {4, "LaserJet", kSharePrinter},
        {5, "COM1", kShareDevice},
        {6, "IPC$", kShareIpc | kShareSpecial},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShareTypeOf(c.smbcType, c.name), c.type) << c.name;
}

} // namespace
} // namespace ferrisk
